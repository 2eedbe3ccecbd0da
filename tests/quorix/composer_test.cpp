/*
 * Checks composer, which gathers text from values written with << and hands it out as either
 * std::string or std::u8string, and the helpers that convert between those two types. Ordinary
 * values take the form a standard stream gives them, while UTF-8 text is appended byte for byte
 * without being validated. The conversions likewise change the type and not the bytes.
 */
#include "quorix/composer.hpp"

#include <filesystem>
#include <iomanip>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"

using namespace quorix;

TEST(Composer, EmptyUntilSomethingIsWritten)
{
  composer c;
  EXPECT_EQ(c.to_string(), "");
  EXPECT_EQ(c.to_u8string(), u8"");
  EXPECT_TRUE(c.empty());
  // empty() asks about the text, not about whether anything was written.
  c << std::string();
  EXPECT_TRUE(c.empty());
  c << 'x';
  EXPECT_FALSE(c.empty());
}

TEST(Composer, WritesValuesByTheirStreamForm)
{
  composer c;
  // Manipulators work as on a stream: hex lasts until dec, while setw holds for the next value
  // only. The float shows six significant digits.
  c << true << ' ' << false << ' ' << -5 << ' ' << 7u << ' ' << 12345678901LL << ' ' << 1.0f / 3 << ' '
    << std::string_view("sv") << ' ' << std::hex << 255 << std::dec << ' ' << std::setw(4) << std::setfill('0') << 7;
  EXPECT_EQ(c.to_string(), "1 0 -5 7 12345678901 0.333333 sv ff 0007");
}

TEST(Composer, QuotesPathsLikeTheStandardStream)
{
  composer c;
  c << std::filesystem::path("a \"b\"\\c");
  EXPECT_EQ(c.to_string(), R"("a \"b\"\\c")");
}

TEST(Composer, AppendsUtf8BytesUnchanged)
{
  std::u8string const bad{u8"a\xff\xc3"};
  std::u8string with_nul{u8"x"};
  with_nul += char8_t{0};
  with_nul += u8"y";
  composer c;
  // A u8 literal is read as a C string and ends at its first NUL, so "never" is left out. A
  // u8string carries its length and keeps the NUL inside it.
  c << bad << with_nul << u8"æø\0never" << std::u8string_view(u8"å");
  EXPECT_EQ(c.to_u8string(), bad + with_nul + u8"æøå");
  EXPECT_EQ(c.to_string().size(), c.to_u8string().size());
}

TEST(Composer, AppendingAnotherComposerLeavesItUnchanged)
{
  composer a;
  a << "abc";
  composer b;
  b << "x" << a;
  EXPECT_EQ(b.to_string(), "xabc");
  EXPECT_EQ(a.to_string(), "abc");
}

TEST(Composer, CopyKeepsTextMoveTakesIt)
{
  composer a;
  a << "tekst";
  composer copy(a);
  EXPECT_EQ(copy.to_string(), "tekst");
  composer moved(std::move(a));
  EXPECT_EQ(moved.to_string(), "tekst");
  // The standard library leaves a moved-from string unspecified; composer is held to being empty.
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
  std::string s = moved;
  std::u8string u = moved;
  EXPECT_EQ(s, "tekst");
  EXPECT_EQ(u, u8"tekst");
}

TEST(U8string, ConversionsKeepEveryByte)
{
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::u8string const u = string_to_u8string(all);
  ASSERT_EQ(u.size(), all.size());
  EXPECT_EQ(u8string_to_string(u), all);
  EXPECT_EQ(as_string_view(u), all);
  EXPECT_EQ(as_u8string_view(all), u);
  EXPECT_EQ(to_u8string_workaround(u), u);
  // This compares addresses, not text: the casts must hand back the same pointer without a copy.
  EXPECT_EQ(as_charptr(as_char8ptr(all.c_str())), all.c_str());
}

TEST(U8string, ToU8stringUsesTheStreamForm)
{
  EXPECT_EQ(to_u8string(42), u8"42");
  EXPECT_EQ(to_u8string(std::string("æ")), u8"æ");
  EXPECT_EQ(to_u8string("abc"), u8"abc");
}

TEST(U8string, StringStreamChainKeepsItsType)
{
  std::ostringstream out;
  // The chain only compiles when each write returns the string stream itself.
  std::ostringstream& same = out << std::u8string(u8"æ") << std::u8string_view(u8"ø") << u8"å";
  EXPECT_EQ(&same, &out);
  EXPECT_EQ(out.str(), "æøå");
}
