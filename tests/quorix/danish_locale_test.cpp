/*
 * Pins down Danish case mapping, sorting and number format, and the lifetime of the locales
 * involved. Sorting is tried through the comparator object, through the locale itself on narrow
 * strings, and through a plain < inside namespace quorix, and all three must agree. Ordered
 * containers are the exception and stay in byte order. The later tests check that a thread keeps
 * one locale of its own, needs none installed on the system, and that a temporary global locale is
 * put back.
 */
#include "quorix/danish_locale.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <boost/locale/conversion.hpp>
#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

// Chosen so that byte order differs: there Charlie comes first, as capitals precede small letters,
// and saab comes before sab. In Danish "aa" sorts as "å", which moves saab behind sab.
std::vector<std::u8string> const word_list = {u8"åh, jeg dør", u8"zebra", u8"Charlie", u8"abe",
                                              u8"bavian",       u8"sab",   u8"saab"};
std::vector<std::u8string> const danish_order = {u8"abe", u8"bavian", u8"Charlie", u8"sab",
                                                 u8"saab", u8"zebra", u8"åh, jeg dør"};

// Written inside namespace quorix on purpose: here a plain < is Danish.
bool plain_less(std::u8string const& a, std::u8string const& b) { return a < b; }

TEST(DanishLocale, MapsTheDanishLettersToUpperAndLowerCase)
{
  EXPECT_EQ(danish_locale::to_upper(u8"æøåÆØÅ"), u8"ÆØÅÆØÅ");
  EXPECT_EQ(danish_locale::to_lower(u8"æøåÆØÅ"), u8"æøåæøå");
  // One character can become two: "ß" turns into "SS".
  EXPECT_EQ(danish_locale::to_upper(u8"Straße ä"), u8"STRASSE Ä");
  EXPECT_EQ(danish_locale::to_lower(u8""), u8"");
  // Malformed input is not an error.
  EXPECT_TRUE(danish_locale::to_upper(std::u8string(to_u8string_view("a\xFF\xC3"))).starts_with(u8"A"));
}

// Texts of ASCII and Latin-1 letters are mapped without ICU: every one of
// those characters, and the ones beside them that still go to ICU, as ICU's
// Danish rules map them.
TEST(DanishLocale, MapsEveryLatin1CharacterAsIcuDoes)
{
  for (char32_t c = 0x20; c <= 0xFF; ++c) {
    // Skips DEL and the control characters from 0x80 to 0x9F.
    if (c >= 0x7F && c < 0xA0) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    // The character is tried between ASCII letters and a two-byte letter, so its neighbours must
    // come out right as well.
    auto const text = u8"Ab" + utf_convert::utf32_to_utf8(c) + u8"æ";
    auto const bytes = u8string_to_string(text);
    EXPECT_EQ(danish_locale::to_lower(text), string_to_u8string(boost::locale::to_lower(bytes, danish_locale::get())));
    EXPECT_EQ(danish_locale::to_upper(text), string_to_u8string(boost::locale::to_upper(bytes, danish_locale::get())));
  }
}

TEST(DanishLocale, ComparatorOrdersByDanishCollation)
{
  struct Case {
    std::u8string_view first;
    std::u8string_view second;
  };
  // Each pair is in Danish order; byte order disagrees with most of them.
  constexpr Case cases[] = {
      {u8"sab", u8"saab"},  {u8"abe", u8"Charlie"}, {u8"zebra", u8"Æble"}, {u8"Z", u8"Æ"},
      {u8"Æ", u8"Ø"},       {u8"Ø", u8"Å"},         {u8"Ø", u8"aa"},       {u8"æble", u8"Øl"},
      {u8"Aage", u8"Åse"},  {u8"2", u8"a"},
  };
  danish_locale::u8comparator const less;
  for (auto const& c : cases) {
    // The views are copied into strings because plain_less takes std::u8string.
    std::u8string const first(c.first), second(c.second);
    SCOPED_TRACE(u8string_to_string(first + u8" < " + second));
    EXPECT_TRUE(less(first, second));
    // Asking both ways round catches a comparator that says true to everything.
    EXPECT_FALSE(less(second, first));
    EXPECT_TRUE(plain_less(first, second));
    EXPECT_FALSE(plain_less(second, first));
  }
  // Equal texts must not be less than each other, or std::sort has undefined behaviour.
  EXPECT_FALSE(less(u8"abe", u8"abe"));
  EXPECT_FALSE(plain_less(u8"", u8""));
  EXPECT_TRUE(plain_less(u8"", u8"a"));
  EXPECT_NO_THROW(less(std::u8string(to_u8string_view("\xFF\xC3")), u8"a"));
}

TEST(DanishLocale, SortsTheWordListTheSameWayThroughBothInterfaces)
{
  auto words = word_list;
  std::sort(words.begin(), words.end(), danish_locale::u8comparator());
  EXPECT_EQ(words, danish_order);

  std::vector<std::string> narrow;
  for (auto const& w : word_list) narrow.push_back(u8string_to_string(w));
  // A std::locale is itself a comparator for narrow strings, by way of its collate facet.
  std::sort(narrow.begin(), narrow.end(), danish_locale::get());
  for (std::size_t i = 0; i < narrow.size(); ++i) EXPECT_EQ(narrow[i], u8string_to_string(danish_order[i]));
}

TEST(DanishLocale, PlainLessIsDanishWhileOrderedContainersKeepByteOrder)
{
  auto words = word_list;
  std::sort(words.begin(), words.end(), plain_less);
  EXPECT_EQ(words, danish_order);

  std::set<std::u8string> const set(word_list.begin(), word_list.end());
  std::map<std::u8string, int> map;
  for (auto const& w : word_list) map[w] = 0;
  std::vector<std::u8string> by_bytes = word_list;
  // compare goes by the character values and never through the < of namespace quorix, so it gives
  // byte order even here.
  std::sort(by_bytes.begin(), by_bytes.end(), [](auto const& a, auto const& b) { return a.compare(b) < 0; });
  EXPECT_EQ(std::vector<std::u8string>(set.begin(), set.end()), by_bytes);
  std::vector<std::u8string> keys;
  for (auto const& [key, value] : map) keys.push_back(key);
  EXPECT_EQ(keys, by_bytes);
  EXPECT_EQ(by_bytes.front(), u8"Charlie");
  // std::less looks up < from inside namespace std, where the Danish one is not seen. The
  // containers sort by it, so "C" (0x43) comes before "a" (0x61).
  EXPECT_TRUE(std::less<std::u8string>()(u8"Charlie", u8"abe"));
}

TEST(DanishLocale, NeedsNoInstalledSystemLocale)
{
  // A fresh thread makes its own locale; the environment names only C.
  test_support::Scoped_env lc_all("LC_ALL", "C");
  test_support::Scoped_env lang("LANG", "C");
  std::vector<std::u8string> words;
  std::u8string upper;
  // The lambda writes to the outer variables by reference. join must come before they are read, as
  // it ends the thread's use of them.
  std::thread([&] {
    words = word_list;
    std::sort(words.begin(), words.end(), danish_locale::u8comparator());
    upper = danish_locale::to_upper(u8"blåbærgrød");
  }).join();
  EXPECT_EQ(words, danish_order);
  EXPECT_EQ(upper, u8"BLÅBÆRGRØD");
}

TEST(DanishLocale, EachThreadMakesItsLocaleOnce)
{
  // Copies of a std::locale share their facets, so the facet's address tells whether two calls
  // gave the same locale, even if get returns a copy.
  auto const* first = &std::use_facet<std::collate<char>>(danish_locale::get());
  auto const* again = &std::use_facet<std::collate<char>>(danish_locale::get());
  EXPECT_EQ(first, again);
  std::collate<char> const* other = nullptr;
  // The pointer is only compared afterwards, never followed, since the facet may be gone once its
  // thread has ended.
  std::thread([&] { other = &std::use_facet<std::collate<char>>(danish_locale::get()); }).join();
  EXPECT_NE(first, other);
  EXPECT_STREQ(danish_locale_name, "da_DK.UTF-8");
}

TEST(DanishLocale, TemporaryLocaleRestoresTheGlobalOne)
{
  // A default-constructed std::locale is a copy of the global one at that moment, so its name
  // shows what is in force. The name before is saved rather than taken to be "C".
  auto const before = std::locale().name();
  {
    temporary_locale const scoped(std::locale::classic());
    EXPECT_EQ(std::locale().name(), "C");
    {
      // Scopes nest: the inner one must put back "C", which the outer one set, and not the locale
      // from before both.
      temporary_locale const inner(danish_locale::get());
      EXPECT_NE(std::locale().name(), "C");
    }
    EXPECT_EQ(std::locale().name(), "C");
  }
  EXPECT_EQ(std::locale().name(), before);
}

TEST(DanishLocale, FormatsNumbersWithADecimalComma)
{
  struct Case {
    double x;
    std::u8string_view text;
  };
  // Six significant digits are kept, so 1234567 is rounded to 1,23457e+06, and 117 gets no
  // decimals.
  constexpr Case cases[] = {{1.17, u8"1,17"},   {1.7, u8"1,7"},         {1.117, u8"1,117"},
                            {117, u8"117"},     {1234567, u8"1,23457e+06"}, {-0.25, u8"-0,25"},
                            {0, u8"0"},         {1e-7, u8"1e-07"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(da_format(c.x), c.text);
  }
}

}  // namespace
}  // namespace quorix
