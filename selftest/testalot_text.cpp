/*
 * Checks the text helpers: conversion between the UTF encodings, cleaning and shortening of input,
 * and Danish case, order and number format. Much of the test text mixes characters of one, two and
 * three bytes, so that a helper which counts bytes where it should count code points, or cuts
 * inside a character, gives a wrong result. The word lists at the top serve two sorts, one on
 * UTF-8 strings and one on plain strings, which must agree.
 */
#include <algorithm>
#include <climits>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include <gsl/narrow>

#include "quorix/danish_locale.hpp"
#include "quorix/normalize.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using test_utils::verify;
using namespace std::string_literals;

// 50 code points each: A in ASCII, B mostly in two-byte characters.
std::u8string const text_a = u8"123456789.123456789.123456789.123456789.123456789.";
constexpr char8_t text_b[] = u8"æøåÆØÅæøåÆØÅ½½½½öööööÖÖÖÖÖÆÆÆÆÆÆÆÆÆÆÆÆÆÆÆØØØØØØØØ.";
// 49 two-byte characters and the full stop make 99 bytes; the - 1 takes off the terminating zero.
// The build stops if the source is read in an encoding that changes these bytes.
static_assert(sizeof text_b - 1 == 99);

constexpr char8_t letter_set[] = u8"æøåÆØÅ";

// In their given order, which is neither byte order nor Danish order.
constexpr char8_t const* words[] = {u8"åh, jeg dør", u8"zebra", u8"Charlie", u8"abe", u8"bavian", u8"sab", u8"saab"};
// Case does not decide the order, aa sorts as å, so that sab comes before saab, and å follows z.
// Plain byte order would put Charlie first and saab before sab.
constexpr char8_t const* danish_order[] = {u8"abe",  u8"bavian", u8"Charlie",    u8"sab",
                                           u8"saab", u8"zebra",  u8"åh, jeg dør"};

// Turns a result into a std::string, so that it can be compared with expected bytes written as hex
// escapes.
std::string bytes(std::u8string const& text) { return u8string_to_string(text); }

}  // namespace

namespace testalot {

void testalot_utf()
{
  verify("utf32_to_utf8 #1", utf_convert::utf32_to_utf8(U'\u0061'), u8"a"s);
  verify("utf32_to_utf8 #1a", utf_convert::utf32_to_utf8(std::u32string_view()), u8""s);
  // Checks 2 to 6 go through the encoded lengths: two bytes for A2, three for 0939, 20AC and D55C,
  // four for 10348.
  verify("utf32_to_utf8 #2", bytes(utf_convert::utf32_to_utf8(U'\u00A2')), "\xC2\xA2"s);
  verify("utf32_to_utf8 #3", bytes(utf_convert::utf32_to_utf8(U'\u0939')), "\xE0\xA4\xB9"s);
  verify("utf32_to_utf8 #4", bytes(utf_convert::utf32_to_utf8(U'\u20AC')), "\xE2\x82\xAC"s);
  verify("utf32_to_utf8 #5", bytes(utf_convert::utf32_to_utf8(U'\uD55C')), "\xED\x95\x9C"s);
  verify("utf32_to_utf8 #6", bytes(utf_convert::utf32_to_utf8(U'\U00010348')), "\xF0\x90\x8D\x88"s);

  verify("utf8_to_utf32 #1", utf_convert::utf8_to_utf32(u8"a"), U"\u0061"s);
  verify("utf8_to_utf32 #1a", utf_convert::utf8_to_utf32(u8""), U""s);
  verify("utf8_to_utf32 #2", utf_convert::utf8_to_utf32(string_to_u8string("\xC2\xA2")), U"\u00A2"s);
  verify("utf8_to_utf32 #3", utf_convert::utf8_to_utf32(string_to_u8string("\xE0\xA4\xB9")), U"\u0939"s);
  verify("utf8_to_utf32 #4", utf_convert::utf8_to_utf32(string_to_u8string("\xE2\x82\xAC")), U"\u20AC"s);
  verify("utf8_to_utf32 #5", utf_convert::utf8_to_utf32(string_to_u8string("\xED\x95\x9C")), U"\uD55C"s);
  verify("utf8_to_utf32 #1", utf_convert::utf8_to_utf32(string_to_u8string("\xF0\x90\x8D\x88")), U"\U00010348"s);

  // The text has 14 code points in 21 bytes, so a byte count would fail here.
  verify("ucs_length 1", utf_convert::ucs_length(u8"Aæueåæøiæå, æa"), 14L);
  verify("leading_ucs_code_points 1", utf_convert::leading_ucs_code_points(u8"Æblegrøden", 7), u8"Æblegrø"s);
  // The first six code points take 1 + 2 + 3 + 3 + 3 + 4 = 16 bytes.
  verify("char_length_of_leading_ucs_code_points 1",
         utf_convert::char_length_of_leading_ucs_code_points(u8"a\u00A3\u0939\u1E9E\u10A0\U0001F708bcdef", 6), 16L);
  // A byte order mark comes first. The s suffix keeps the zero byte in the expected text, where a
  // plain char pointer would end.
  verify("utf8_to_utf16be_octets #1", utf_convert::utf8_to_utf16be_octets(std::string_view("\xC2\xA2")),
         "\xFE\xFF\x00\xA2"s);
  verify("utf8_to_utf16be_octets #2", utf_convert::utf8_to_utf16le_octets(std::string_view("\xC2\xA2")),
         "\xFF\xFE\xA2\x00"s);
  verify("utf8_to_wstring", utf_convert::utf8_to_wstring(u8"åh, jeg dør"), L"åh, jeg dør"s);
  verify("wstring_to_utf8", utf_convert::wstring_to_utf8(L"åh, jeg dør"), u8"åh, jeg dør"s);
}

void testalot_sanitize()
{
  verify("sanitize #1a", sanitize::copy_valid_utf8(std::string(), INT_MAX), u8""s);
  // The stray lead byte becomes one replacement character and must not swallow the æ after it.
  verify("sanitize #1", sanitize::copy_valid_utf8("\xC2" "æøå"s, INT_MAX), u8"\uFFFDæøå"s);
  verify("sanitize #1b", sanitize::copy_valid_utf8(std::string_view(), INT_MAX), u8""s);
  verify("sanitize #2a", sanitize::trim(std::u8string_view()), u8""s);
  verify("sanitize #2", sanitize::trim(u8" \t æøå\t  \t"), u8"æøå"s);
  verify("sanitize #3a", sanitize::general(std::u8string(), 256), u8""s);
  verify("sanitize #3", sanitize::general(u8" \t æ" u8"\x03" u8"øå\t  \t"s, 256), u8"æøå"s);
  // The control character goes before the limit is applied, which leaves 200 + 17 letters. Cutting
  // first would leave 216.
  verify("sanitize #4", sanitize::general(std::u8string(200, u8'x') + u8"\x03" + std::u8string(200, u8'x'), 217),
         std::u8string(217, u8'x'));
  verify("sanitize #5a", sanitize::length_limit(std::u8string(), 100), u8""s);
  // This limit counts code points: 50 + 50 are kept, although they take 149 bytes.
  verify("sanitize #5", sanitize::length_limit(text_a + text_b + text_a, 100), text_a + text_b);
  verify("sanitize #6a", sanitize::byte_length_limit(std::u8string_view(), 100), u8""s);
  // This limit counts bytes, and a character is kept whole or dropped. As ह takes three bytes,
  // check 7 fits exactly with 3 + 4 + 3 = 10, while check 8 stops at 8 because the last ह would
  // reach 11.
  verify("sanitize #6", gsl::narrow<int>(sanitize::byte_length_limit(u8"हxxxxxxxहx", 10).size()), 10);
  verify("sanitize #7", sanitize::byte_length_limit(u8"ह!!!!हx", 10), u8"ह!!!!ह"s);
  verify("sanitize #8", sanitize::byte_length_limit(u8"ह!!!!xह", 10), u8"ह!!!!x"s);
  verify("sanitize #9a", sanitize::trim_trailing(u8"", letter_set), u8""s);
  verify("sanitize #9b", sanitize::trim_trailing(u8"Æ", letter_set), u8""s);
  verify("sanitize #9", sanitize::trim_trailing(u8"æøåÆØÅxyzzyæøåÆØÅ", letter_set), u8"æøåÆØÅxyzzy"s);
  verify("sanitize #10", normalize::dos_line_ends(u8"æøå\n"), u8"æøå\r\n"s);
  // A line end that already has its carriage return must not get another.
  verify("sanitize #11", normalize::dos_line_ends(u8"æøå\r\n"), u8"æøå\r\n"s);
  // The simple variants change z and Z but leave æøå and ÆØÅ alone, unlike danish_locale::to_upper
  // and to_lower, which change those too.
  verify("sanitize #12", normalize::simple_trimmed_lowercase(u8" \tæøåZzÆØÅ \t "s), u8"æøåzzÆØÅ"s);
  verify("sanitize #13", normalize::simple_trimmed_uppercase(u8" \tæøåzZÆØÅ \t "s), u8"æøåZZÆØÅ"s);
  verify("sanitize #14", normalize::narrow_whitespace(u8"æ    æÅ  \t\r\n  Ö ö"s), u8"æ æÅ Ö ö"s);
}

void testalot_danish_locale()
{
  verify("case #1.1", danish_locale::to_upper(u8"æøåÆØÅ"s), u8"ÆØÅÆØÅ"s);
  verify("case #1.2", danish_locale::to_lower(u8"æøåÆØÅ"s), u8"æøåæøå"s);
  // The program's own less-than on UTF-8 text, not the standard byte order.
  verify("comp #1.1", quorix::operator<(u8"sab"s, u8"saab"s), true);
  verify("comp #1.2", quorix::operator<(u8"saab"s, u8"sab"s), false);
  verify("comp #1.3", quorix::operator<(u8"abe"s, u8"Charlie"s), true);
  verify("comp #1.4", quorix::operator<(u8"Charlie"s, u8"abe"s), false);
  verify("dafloat #1", da_format(1.17), u8"1,17"s);
  verify("dafloat #2", da_format(1.7), u8"1,7"s);
  verify("dafloat #3", da_format(1.117), u8"1,117"s);
  verify("dafloat #4", da_format(117.0), u8"117"s);

  std::vector<std::u8string> u8words(std::begin(words), std::end(words));
  std::sort(u8words.begin(), u8words.end(), danish_locale::u8comparator());
  for (std::size_t i = 0; i < u8words.size(); ++i)
    verify("da sort #1." + std::to_string(i + 1), u8words[i], std::u8string(danish_order[i]));

  std::vector<std::string> plain_words;
  for (auto const* word : words) plain_words.push_back(as_charptr(word));
  {
    // A std::locale is itself a comparator for std::string through its collate facet, so this sort
    // checks the Danish order by the standard library's own route.
    std::locale const danish = danish_locale::get();
    std::sort(plain_words.begin(), plain_words.end(), danish);
  }
  for (std::size_t i = 0; i < plain_words.size(); ++i)
    verify("da sort #2." + std::to_string(i + 1), plain_words[i], std::string(as_charptr(danish_order[i])));
}

}  // namespace testalot
