/*
 * Checks the text in which table cells travel over the clipboard, and where a pasted block may
 * land. Records become tab-separated text and are read back from it; measure() then gives the
 * height and width that place_block() weighs against the selection and the size of the table. A
 * block that does not fit is refused with an exception, as is a paste of too many lines. All of it
 * works on plain values, so no window is needed.
 */
#include "ravnbok_gui_base/table_clipboard.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

TEST(Table_clipboard, RecordsBecomeTabSeparatedLines)
{
  Text_records const records{{u8"1", u8"Køb af \"papir\"", u8""}, {u8"2", u8"tab\there", u8"1.234,50"}};
  auto const text = tab_separated_text(records);
  // A cell with text is put in quotes and its own quotes are doubled, while an empty cell is
  // written as nothing at all. A tab inside a cell becomes a space, so that cell does not come
  // back as it was.
  EXPECT_EQ(u8string_to_string(text), "\"1\"\t\"Køb af \"\"papir\"\"\"\t\n\"2\"\t\"tab here\"\t\"1.234,50\"\n");
  // And back, as a paste reads them: the empty last cell included, which
  // the reader alone dropped, so a pasted row left that cell as it was.
  Text_records const back{{u8"1", u8"Køb af \"papir\"", u8""}, {u8"2", u8"tab here", u8"1.234,50"}};
  EXPECT_EQ(read_tab_separated_text(text), back);
  Text_records const empties{{u8"", u8""}, {u8"a", u8"", u8""}};
  // One tab makes two empty cells and "a" with two tabs makes three, whether the line ends in CR
  // LF or LF.
  EXPECT_EQ(read_tab_separated_text(u8"\t\r\na\t\t\n"), empties);
}

TEST(Table_clipboard, PlainTextFromOtherProgramsIsRead)
{
  auto const records = read_tab_separated_text(u8"a\tb\tc\r\n\nd\n");
  // The blank line is kept as a record without cells, so it still takes up a row.
  Text_records const expected{{u8"a", u8"b", u8"c"}, {}, {u8"d"}};
  EXPECT_EQ(records, expected);
  auto const block = measure(records);
  // The height counts the blank line, and the width is that of the longest record: 3 by 3.
  EXPECT_EQ(block.height, 3);
  EXPECT_EQ(block.width, 3);
  EXPECT_FALSE(block.is_single_value());
  EXPECT_TRUE(measure(read_tab_separated_text(u8"17,50")).is_single_value());
}

TEST(Table_clipboard, ControlCharactersAreRefusedByTheReader)
{
  EXPECT_THROW_MSG(read_tab_separated_text(u8"a\tb\nc\x01\n"), std::runtime_error,
                   "Uventet kontroltegn i filen, linje 2: 1H");
}

TEST(Table_clipboard, ABlockGoesAtASingleCellOrOntoAnEqualSelection)
{
  // A table of 5 rows and 4 columns.
  struct Case {
    char const* name;
    Table_selection selection;
    long height, width;
    bool auto_append;
    long top, left;
  };
  // In the second case three rows from row 3 need rows 3 to 5, one more than the table has, which
  // appending allows. In the third, rows 3 to 4 and columns 2 to 3 match the 2 by 2 block.
  Case const cases[] = {
      {"fits below a cell", Table_selection::spanned(1, 1, 1, 1, 5, 4), 2, 3, false, 1, 1},
      {"last rows, appended", Table_selection::spanned(3, 0, 3, 0, 5, 4), 3, 4, true, 3, 0},
      {"exact selection", Table_selection::spanned(3, 2, 4, 3, 5, 4), 2, 2, false, 3, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const place = place_block({c.height, c.width}, c.selection, 5, 4, c.auto_append);
    EXPECT_EQ(place.top, c.top);
    EXPECT_EQ(place.left, c.left);
  }
  struct Refused {
    char const* name;
    Table_selection selection;
    long rows;
    long height, width;
    bool auto_append;
  };
  // Three columns from column 2 would reach column 4, past the last, which is 3; appending adds
  // rows, not columns. Two rows from row 4 need a row 5, and a table with no rows is refused even
  // with appending on.
  Refused const refused[] = {
      {"3 by 3 selection", Table_selection::spanned(0, 0, 2, 2, 5, 4), 5, 2, 3, true},
      {"too wide", Table_selection::spanned(0, 2, 0, 2, 5, 4), 5, 1, 3, true},
      {"too low without appending", Table_selection::spanned(4, 0, 4, 0, 5, 4), 5, 2, 1, false},
      {"no rows", Table_selection::spanned(0, 0, 0, 0, 0, 4), 0, 2, 3, true},
  };
  for (auto const& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_MSG(place_block({c.height, c.width}, c.selection, c.rows, 4, c.auto_append), std::runtime_error,
                     "Dimensioner passer ikke sammen");
  }
}

TEST(Table_clipboard, AtMostAHundredThousandLinesArePastedAtOnce)
{
  // Builds count - 1 full lines and then the given last one, so a test can choose whether the text
  // ends in a newline.
  auto const lines = [](long count, std::u8string_view last) {
    std::u8string text;
    for (long i = 1; i < count; ++i) text += u8"a\tb\n";
    return text + std::u8string(last);
  };
  EXPECT_NO_THROW(check_pasted_line_count(u8""));
  EXPECT_NO_THROW(check_pasted_line_count(lines(100'000, u8"a\tb\n")));
  // A last line without a newline counts as well: 99,999 + 1 is still within the limit.
  EXPECT_NO_THROW(check_pasted_line_count(lines(100'000, u8"a\tb")));
  std::string const refusal = "Der kan højst indsættes 100.000 linjer ad gangen, men udklipsholderen indeholder ";
  EXPECT_THROW_MSG(check_pasted_line_count(lines(100'001, u8"a\tb")), std::runtime_error,
                   refusal + "100.001 linjer.");
  EXPECT_THROW_MSG(check_pasted_line_count(lines(1'234'567, u8"\n")), std::runtime_error,
                   refusal + "1.234.567 linjer.");
}

}  // namespace
