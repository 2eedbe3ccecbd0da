/*
 * Checks how a text is padded, shortened or replaced to fill a print field of fixed width, using
 * one table of cases.
 */
#include "ravnbok_gui_base/print_field_formatter.hpp"

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"

using namespace quorix;

TEST(Print_field_formatter, FitsTextIntoTheField)
{
  using F = Print_field_formatter;
  struct Case {
    F field;
    std::u8string_view text;
    std::u8string_view fitted;
  };
  // Centring "abc" in 10 leaves 7 blanks, 3 before and 4 after. Truncation to 10 keeps 7
  // characters and adds three dots, but in a field of 5 it just cuts. Without truncation a text
  // that is too long becomes dollar signs.
  Case const cases[] = {
      {F(10, F::right, false), u8"abc", u8"       abc"},
      {F(10, F::centre, false), u8"abc", u8"   abc    "},
      {F(10, F::left, false), u8"abc", u8"abc       "},
      {F(10, F::left, true), u8"abcdefghijkl", u8"abcdefg..."},
      {F(7, F::left, true), u8"abcdefgh", u8"abcd..."},
      {F(5, F::left, true), u8"abcdefgh", u8"abcde"},
      {F(6, F::right, false), u8"abcdefgh", u8"$$$$$$"},
      {F(3, F::centre, true), u8"abc", u8"abc"},
      // Width counts characters, not bytes.
      {F(5, F::right, false), u8"æøå", u8"  æøå"},
      {F(3, F::left, false), u8"æøå", u8"æøå"},
      {F(8, F::left, true), u8"æøåæøåæøå", u8"æøåæø..."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(as_string_view(c.text));
    EXPECT_EQ(c.field(c.text), c.fitted);
  }
}
