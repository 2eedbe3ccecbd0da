/*
 * Pins how Folded_lines splits UTF-8 text: it breaks at spaces where it can and inside words where
 * it must, measures width in UTF-16 units, and drops blanks at the edges of lines and control
 * characters.
 */
#include "quorix/folded_lines.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"

using namespace quorix;

TEST(FoldedLines, BreaksAtTheLastSpaceWithinTheWidth)
{
  struct Case {
    std::u8string_view text;
    long width;
    std::vector<std::u8string> lines;
  };
  // "æøå æøå" is seven units but 13 bytes, so counting bytes would break it at width 8. A line
  // feed in the middle can leave an empty line; one at the end adds none.
  Case const cases[] = {
      {u8"abc def", 3, {u8"abc", u8"def"}},
      {u8"abc def", 5, {u8"abc", u8"def"}},
      {u8"abc def", 7, {u8"abc def"}},
      {u8"abcdefghij", 4, {u8"abcd", u8"efgh", u8"ij"}},
      // Only the one space at the break goes.
      {u8"a  b", 2, {u8"a ", u8"b"}},
      {u8"ab  cd", 3, {u8"ab ", u8"cd"}},
      // A space in the first place is no break.
      {u8"x abcdef", 1, {u8"x", u8"a", u8"b", u8"c", u8"d", u8"e", u8"f"}},
      {u8"æøå æøå æøå", 8, {u8"æøå æøå", u8"æøå"}},
      {u8"en\n\nto\n", 10, {u8"en", u8"", u8"to"}},
      {u8"  trimmes\t\r\nog\x01renses ", 80, {u8"trimmes", u8"ogrenses"}},
      {u8"", 10, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(to_string_view(c.text));
    SCOPED_TRACE(c.width);
    EXPECT_EQ(Folded_lines(c.text, c.width).lines(), c.lines);
  }
}

TEST(FoldedLines, CountsUtf16UnitsAndKeepsAstralCharactersWhole)
{
  // 🜈 takes two units, so "a🜈b" is four units wide.
  EXPECT_EQ(Folded_lines(u8"a🜈b c", 4).lines(), (std::vector<std::u8string>{u8"a🜈b", u8"c"}));
  // After "ab" one unit is left and the character needs two, so it moves down whole.
  EXPECT_EQ(Folded_lines(u8"ab🜈c", 3).lines(), (std::vector<std::u8string>{u8"ab", u8"🜈c"}));
  // Five lines of one character each, then "x🜈" and "🜈", make seven.
  Folded_lines const astral(u8"🜈🜈🜈🜈🜈 x🜈🜈", 3);
  EXPECT_EQ(astral.lines().size(), 7u);
  for (auto const& line : astral.lines()) {
    EXPECT_EQ(line.find(u8"\uFFFD"), std::u8string::npos) << to_string_view(line);
  }
}

TEST(FoldedLines, WritesEachLineWithALineFeed)
{
  std::ostringstream out;
  out << Folded_lines(u8"abc def\r\nghi", 4);
  EXPECT_EQ(out.str(), "abc\ndef\nghi\n");
}

TEST(FoldedLinesDeathTest, WidthMustBePositive)
{
  // The pattern is matched against stderr.
  EXPECT_EXIT(Folded_lines(u8"abc", 0), testing::ExitedWithCode(1), "width >= 1");
}
