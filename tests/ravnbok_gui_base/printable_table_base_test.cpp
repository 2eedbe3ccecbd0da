/*
 * Checks a table of text cells and the layouts of its columns: headings, widths, print fields,
 * storage, row changes and blank tests. Most tests set up columns, then rows, then cells on a
 * Table that needs no window or font. A column with an editor has its texts interpreted by it, a
 * column without one keeps them as given. Cells arrive through set_display_data or in bulk through
 * append_row, and both ways must read alike. Broken preconditions end the process, so those tests
 * run as exit tests.
 */
#include "ravnbok_gui_base/printable_table_base.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Enumerations.H>
#include <FL/Fl_Group.H>

#include "ravnbok_gui_base/interpreted_input_field.hpp"

using namespace quorix;

namespace {

// A column n characters wide is 7n + 3 pixels: no font is measured.
int test_measure(int characters) { return 7 * characters + 3; }

// Gives the base class a fixed pixel formula and notes damaged cells in a list instead of
// redrawing them, so a test can see which cells were reported.
class Table : public Printable_table_base {
public:
  explicit Table(long columns) : Printable_table_base(columns, test_measure) {}
  void damage_cell(long row, long column) override { damaged.push_back({row, column}); }
  std::vector<rc_pair> damaged;
};

// A table of rows x columns whose cell (r, c) holds "r.c".
Table numbered(long rows, long columns)
{
  Table t(columns);
  t.rows(rows);
  for (long r = 0; r < rows; ++r)
    for (long c = 0; c < columns; ++c)
      t.set_display_data(r, c, string_to_u8string(std::to_string(r) + "." + std::to_string(c)));
  // Filling the table marks it as changed. The flag is reset so that a test sees only what its own
  // steps do.
  t.clear_data_changed();
  return t;
}

// Reads the raw form of one column from top to bottom; a cell that was never filled gives an empty
// string.
std::vector<std::string> column_texts(Table const& t, long c)
{
  std::vector<std::string> texts;
  for (long r : t.all_rows()) texts.push_back(u8string_to_string(t.get_raw(r, c, false)));
  return texts;
}

// The least that append_row needs from a report's cell: a text and whether it is valid. Leaving
// out the flag, as in {u8"1010"}, means valid.
struct Cell {
  std::u8string text;
  bool valid = true;
};

}  // namespace

// The sign carries the choice: -25 gives 25 characters and allows the text to be shortened, 13
// gives 13 characters and does not. requested_width keeps the sign.
TEST(Column_layout, WidthSignMarksAFlexibleColumn)
{
  struct Case {
    int width;
    int characters;
    bool truncate;
  };
  for (auto const c : {Case{-25, 25, true}, Case{13, 13, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(c.width);
    Column_layout const layout(u8"Tekst", u8"", FL_ALIGN_LEFT, c.width, nullptr, 100);
    EXPECT_EQ(layout.requested_width, c.width);
    EXPECT_EQ(layout.desired_width_characters, c.characters);
    EXPECT_EQ(layout.width_in_characters, c.characters);
    EXPECT_EQ(layout.truncate, c.truncate);
  }
  EXPECT_EQ(Column_layout(u8"a", u8"", 0, 5, nullptr, 3).input_field_width_pixels, 10);

  // In a default layout the requested width and the character count are set independently, 132 and
  // 17, whereas the constructor above derives the count from the width.
  Column_layout const nobody;
  EXPECT_EQ(nobody.requested_width, 132);
  EXPECT_EQ(nobody.width_in_characters, 17);
  EXPECT_EQ(nobody.desired_width_characters, 17);
  EXPECT_EQ(nobody.input_field_width_pixels, 117);
  EXPECT_EQ(nobody.alignment, 0u);
  EXPECT_FALSE(nobody.truncate);
  EXPECT_FALSE(nobody.two_line_heading);
  EXPECT_EQ(nobody.editor, nullptr);
}

TEST(Column_layout, HeadingLinesJoinForTheHeaderAndForOneLine)
{
  struct Case {
    std::u8string top, bottom, heading, one_line;
    bool two_lines;
  };
  // In the one-line form a hyphen at the end of the top line disappears and the words join,
  // "bilags-" and "nummer" giving "bilagsnummer"; otherwise a blank separates them. The heading
  // has a line break only when both lines hold text.
  Case const cases[] = {
      {u8"bilags-", u8"nummer", u8"bilags-\nnummer", u8"bilagsnummer", true},
      {u8"til", u8"(debet)", u8"til\n(debet)", u8"til (debet)", true},
      {u8"dato", u8"", u8"dato", u8"dato", false},
      {u8"", u8"beløb", u8"beløb", u8"beløb", false},
      {u8"", u8"", u8"", u8"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.heading));
    Column_layout const layout(c.top, c.bottom, FL_ALIGN_LEFT, 10, nullptr, 100);
    EXPECT_EQ(layout.heading, c.heading);
    EXPECT_EQ(layout.heading_one_line, c.one_line);
    EXPECT_EQ(layout.two_line_heading, c.two_lines);
    EXPECT_EQ(layout.heading_top, c.top);
    EXPECT_EQ(layout.heading_bottom, c.bottom);
  }
}

TEST(Column_layout, PrintFieldsAreAlignedAsOnScreenAndCutByTheWidthsSign)
{
  // The headings are left empty and the pixel width fixed, as the cases vary only the alignment,
  // the width and the text.
  auto field = [](unsigned alignment, int width, char8_t const* text) {
    return Column_layout(u8"", u8"", alignment, width, nullptr, 100).make_print_field(text);
  };
  EXPECT_EQ(field(FL_ALIGN_LEFT, 6, u8"æøå"), u8"æøå   ");
  EXPECT_EQ(field(FL_ALIGN_CENTER, 6, u8"ab"), u8"  ab  ");
  EXPECT_EQ(field(FL_ALIGN_RIGHT, 8, u8"1,00"), u8"    1,00");
  // FL_ALIGN_INSIDE is a flag beside the direction and must not disturb it.
  EXPECT_EQ(field(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE, 5, u8"1"), u8"    1");
  // A negative width shortens: 10 characters are 7 of the text and three dots. The amount below
  // has a positive width and is replaced by dollar signs, so that a cut number cannot be taken for
  // a smaller one.
  EXPECT_EQ(field(FL_ALIGN_LEFT, -10, u8"Husleje for marts"), u8"Husleje...");
  EXPECT_EQ(field(FL_ALIGN_RIGHT, 6, u8"1.234,50"), u8"$$$$$$");
}

TEST(Printable_table_base, ColumnPixelsComeFromTheMeasureOfTheEditorWidthOrTheWidth)
{
  Table t(3);
  // The last argument is the editor's width in characters, and 0 means that the column's own width
  // is measured: 7 * 10 + 3 = 73.
  t.set_column_data(0, u8"Dato", u8"", FL_ALIGN_LEFT, 10, nullptr, 0);
  // The editor's width wins over the column's and its sign is dropped: 7 * 30 + 3 = 213, while the
  // column still counts 25 characters.
  t.set_column_data(1, u8"Tekst", u8"", FL_ALIGN_LEFT, -25, nullptr, -30);
  t.set_column_data(2, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, nullptr, 20);
  EXPECT_EQ(t.get_column_layout(0).input_field_width_pixels, 73);
  EXPECT_EQ(t.get_column_layout(1).input_field_width_pixels, 213);
  EXPECT_EQ(t.get_column_layout(1).width_in_characters, 25);
  EXPECT_TRUE(t.get_column_layout(1).truncate);
  EXPECT_EQ(t.get_column_layout(2).input_field_width_pixels, 143);
  EXPECT_EQ(t.get_column_alignment(2), unsigned(FL_ALIGN_RIGHT));
  // This getter throws on a bad index, while get_column_layout ends the process.
  EXPECT_THROW(t.get_column_alignment(3), std::out_of_range);
}

TEST(Printable_table_base, CellsWithoutAnEditorKeepTheirText)
{
  Table t(2);
  t.rows(1);
  t.set_display_data(0, 0, u8"abc");
  t.set_display_data(0, 1, u8"");
  // The element holds validity, emptiness and then the raw, canonical and friendly texts. Without
  // an editor the three texts are the same, and an empty text counts as valid.
  EXPECT_EQ(t.get_display_data(0, 0, false), (Table_display_element{true, false, u8"abc", u8"abc", u8"abc"}));
  EXPECT_EQ(t.get_display_data(0, 1, false), (Table_display_element{true, true, u8"", u8"", u8""}));
  t.set_display_data(rc_pair{0, 1}, u8"pladsholder");
  t.set_display_data(0, 0, u8"???", false);
  EXPECT_EQ(t.get_canonical(rc_pair{0, 1}, false), u8"pladsholder");
  EXPECT_FALSE(t.get_display_data(0, 0, true).valid);
  // Clearing brings the cell back to the default element, so the earlier invalid mark goes too.
  t.clear_cell(0, 0);
  EXPECT_EQ(t.get_display_data(0, 0, false), Table_display_element());
}

TEST(Printable_table_base, EveryFormOfACellSurvivesStorage)
{
  // The cases cover the ways the three texts can agree: two of them alike in each pairing, all
  // different and all the same. One has an empty raw text but a friendly text to show.
  Table_display_element const elements[] = {
      {true, false, u8"1010", u8"1010", u8"1010, Kasse"},
      {true, false, u8"kasse", u8"1010", u8"1010"},
      {true, false, u8"kasse", u8"1010", u8"1010, Kasse"},
      {true, false, u8"kasse", u8"1010", u8"kasse"},
      {false, false, u8"æøå", u8"æøå", u8"æøå"},
      {false, true, u8"", u8"", u8"?"},
      {true, true, u8"", u8"", u8""},
  };
  Table t(1);
  t.rows(1);
  for (auto const& element : elements) {
    SCOPED_TRACE(u8string_to_string(element.friendly));
    // The same cell is overwritten in each round, so nothing of the element before may be left in
    // it.
    t.set_display_data(0, 0, element);
    EXPECT_EQ(t.get_display_data(0, 0, true), element);
  }
}

TEST(Printable_table_base, CellsOfAColumnWithAnEditorAreInterpretedByIt)
{
  // An FLTK widget joins the current group when it is constructed, and a group deletes its
  // children. With no current group the field below belongs to this function alone.
  Fl_Group::current(nullptr);
  // Declared before the table, which is given its address: locals are destroyed in reverse order,
  // so the field outlives the table.
  interpreted_input_field<Money> amount;
  Table t(1);
  t.set_column_data(0, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, &amount, 0);
  t.rows(3);
  t.set_display_data(0, 0, u8"1234,5");
  t.set_display_data(1, 0, u8"abc");
  // A validity passed by the caller overrides the editor's own judgement, which makes the same
  // text invalid in the row above.
  t.set_display_data(2, 0, u8"abc", true);
  EXPECT_EQ(t.get_display_data(0, 0, false),
            (Table_display_element{true, false, u8"1234,5", u8"1.234,50", u8"1.234,50"}));
  EXPECT_EQ(t.get_display_data(1, 0, false), (Table_display_element{false, false, u8"abc", u8"abc", u8"abc"}));
  EXPECT_TRUE(t.get_display_data(2, 0, false).valid);
  // The amount field finds an empty text invalid, unlike a column without an editor.
  EXPECT_EQ(t.make_display_element(0, u8""), (Table_display_element{false, true, u8"", u8"", u8""}));
}

TEST(Printable_table_base, StoringACellDamagesItAndMarksTheTableChanged)
{
  Table t(4);
  t.rows(2);
  // Resets the flag after the change of row count, so that it can only be set by the store below.
  t.clear_data_changed();
  t.set_display_data(1, 3, u8"x");
  EXPECT_TRUE(t.data_changed());
  ASSERT_EQ(t.damaged.size(), 1u);
  EXPECT_EQ(t.damaged[0], (rc_pair{1, 3}));
}

TEST(Printable_table_base, RowCountKeepsTheCellsOfTheRowsThatStay)
{
  auto t = numbered(2, 4);
  t.rows(3);
  EXPECT_TRUE(t.data_changed());
  // The last column is read because a wrong step from row to row would show there first.
  EXPECT_EQ(column_texts(t, 3), (std::vector<std::string>{"0.3", "1.3", ""}));
  EXPECT_EQ(t.get_display_data(2, 0, false), Table_display_element());
  t.rows(1);
  EXPECT_EQ(t.rows(), 1);
  EXPECT_EQ(column_texts(t, 0), (std::vector<std::string>{"0.0"}));
  EXPECT_EQ(t.last_row(), 0);
  t.rows(0);
  // Without rows last_row() is still 0, the same as with one row, so it cannot tell whether a row
  // exists.
  EXPECT_EQ(t.last_row(), 0);
  EXPECT_EQ(t.last_column(), 3);
}

TEST(Printable_table_base, DeletingRowsCutsTheRangeToTheTable)
{
  struct Case {
    long first, last;
    std::vector<std::string> left;
    bool changed;
  };
  // The last row is exclusive: {1, 2} removes row 1 only. Bounds outside the table are cut, so
  // {-5, 1} removes row 0 and {2, 99} row 2. An empty or reversed range removes nothing and leaves
  // the table unchanged.
  Case const cases[] = {
      {-5, 1, {"1.0", "2.0"}, true},
      {2, 99, {"0.0", "1.0"}, true},
      {1, 2, {"0.0", "2.0"}, true},
      {2, 2, {"0.0", "1.0", "2.0"}, false},
      {3, 1, {"0.0", "1.0", "2.0"}, false},
      {0, 3, {}, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.last));
    auto t = numbered(3, 2);
    t.delete_rows(c.first, c.last);
    EXPECT_EQ(column_texts(t, 0), c.left);
    EXPECT_EQ(t.rows(), static_cast<long>(c.left.size()));
    EXPECT_EQ(t.data_changed(), c.changed);
  }
}

TEST(Printable_table_base, BlankTestsReadTheRawForms)
{
  Table t(2);
  t.rows(4);
  // Rows 1 and 2 get one text each, in different columns; rows 0 and 3 stay blank.
  t.set_display_data(1, 1, u8"x");
  t.set_display_data(2, 0, u8"y");
  EXPECT_TRUE(t.row_is_blank(0));
  EXPECT_FALSE(t.row_is_blank(1));
  EXPECT_TRUE(t.all_rows_above_are_blank(1));
  EXPECT_FALSE(t.all_rows_above_are_blank(2));
  // Nothing lies above row 0, so the claim holds. For the same reason row 3, the last one, passes
  // both tests of the rows below it.
  EXPECT_TRUE(t.all_rows_above_are_nonblank(0));
  EXPECT_FALSE(t.all_rows_above_are_nonblank(2));
  EXPECT_TRUE(t.all_rows_below_are_nonblank(0) == false);
  EXPECT_TRUE(t.all_rows_below_are_blank(2));
  EXPECT_TRUE(t.all_rows_below_are_nonblank(3));
  EXPECT_TRUE(t.all_rows_below_are_blank(3));
  EXPECT_TRUE(t.rows_below(3).empty());
  // Row 4 is one past the end, and rows_below accepts it and gives an empty range.
  EXPECT_TRUE(t.rows_below(4).empty());
  EXPECT_EQ(t.rows_below(1).size(), 2);
  EXPECT_EQ(t.rows_above(2).size(), 2);
  EXPECT_FALSE(t.sheet_is_blank());
  // Removes rows 1 and 2, the ones with text, which leaves two blank rows.
  t.delete_rows(1, 3);
  EXPECT_TRUE(t.sheet_is_blank());
  EXPECT_TRUE(Table(3).sheet_is_blank());
}

TEST(Printable_table_base, AppendedRowsTakeThePlainCellsOfAReport)
{
  Fl_Group::current(nullptr);
  interpreted_input_field<Money> amount;
  Table t(3);
  t.set_column_data(2, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, &amount, 0);
  // Only makes room: after the two rows below are appended the count is 2, not 4.
  t.reserve_rows(2);
  // The row has one cell more than the table has columns, and the extra one is dropped.
  t.append_row(std::vector<Cell>{{u8"1010"}, {u8"Salg", false}, {u8"-500"}, {u8"overskud"}});
  // A row that is too short leaves its remaining cells as default elements.
  t.append_row(std::vector<Cell>{{u8"1020"}});
  EXPECT_EQ(t.rows(), 2);
  EXPECT_TRUE(t.data_changed());
  // Unlike set_display_data, a bulk fill reports no cell as damaged.
  EXPECT_TRUE(t.damaged.empty());
  EXPECT_EQ(t.get_display_data(0, 1, false), (Table_display_element{false, false, u8"Salg", u8"Salg", u8"Salg"}));
  EXPECT_EQ(t.get_canonical(0, 2, false), u8"-500,00");
  EXPECT_EQ(t.get_display_data(1, 1, false), Table_display_element());
  t.rows(3);
  t.set_display_data(2, 2, u8"7");
  EXPECT_EQ(t.get_canonical(2, 2, false), u8"7,00");
}

// A long fill stores a free-text column's texts without asking its field;
// a field derived from the free-text one may read its text and is asked.
TEST(Printable_table_base, AppendedRowsAreReadByEveryFieldThatReadsItsText)
{
  // Changes the friendly form only, so a fill that treated it as plain free text would lose the
  // marks.
  struct Marking_field : any_input_field {
    std::u8string friendly(std::u8string const& text) const override { return u8"«" + text + u8"»"; }
  };
  Fl_Group::current(nullptr);
  any_input_field free_text;
  Marking_field marking;
  interpreted_input_field<Money> amount;
  Table t(3);
  t.set_column_data(0, u8"Tekst", u8"", FL_ALIGN_LEFT, 10, &free_text, 0);
  t.set_column_data(1, u8"Mærket", u8"", FL_ALIGN_LEFT, 10, &marking, 0);
  t.set_column_data(2, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, &amount, 0);
  t.append_row(std::vector<Cell>{{u8" a b ", false}, {u8"x"}, {u8"1234,5"}});
  t.append_row(std::vector<Cell>{{u8""}, {u8""}, {u8"abc", true}});
  EXPECT_EQ(t.get_display_data(0, 0, false), (Table_display_element{false, false, u8" a b ", u8" a b ", u8" a b "}));
  EXPECT_EQ(t.get_display_data(0, 1, false), (Table_display_element{true, false, u8"x", u8"x", u8"«x»"}));
  EXPECT_EQ(t.get_display_data(0, 2, false),
            (Table_display_element{true, false, u8"1234,5", u8"1.234,50", u8"1.234,50"}));
  EXPECT_EQ(t.get_display_data(1, 0, false), (Table_display_element{true, true, u8"", u8"", u8""}));
  // Even an empty text goes through the field, which puts its marks around nothing.
  EXPECT_EQ(t.get_display_data(1, 1, false), (Table_display_element{true, true, u8"", u8"", u8"«»"}));
  // The validity is the report's, the forms the field's.
  EXPECT_EQ(t.get_display_data(1, 2, false), (Table_display_element{true, false, u8"abc", u8"abc", u8"abc"}));
  for (long c : t.all_columns()) {
    SCOPED_TRACE(c);
    // Makes row 2 the last row in each pass, growing the table the first time and cutting it
    // afterwards. The appended row is thus always row 3 and can be compared with the cell stored
    // directly in row 2.
    t.rows(3);
    t.set_display_data(2, c, u8"7");
    t.append_row(std::vector<Cell>{{u8"7"}, {u8"7"}, {u8"7"}});
    EXPECT_EQ(t.get_display_data(3, c, false), t.get_display_data(2, c, false));
  }
}

// An amount column of a long fill is read when a cell is first asked for:
// rows moved before that, and a field changed after the fill, must not
// change what the filled cells show.
TEST(Printable_table_base, AppendedAmountsReadLaterAsTheyWouldHaveReadAtOnce)
{
  Fl_Group::current(nullptr);
  interpreted_input_field<Money> amount;
  any_input_field free_text;
  Table t(2);
  t.set_column_data(1, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, &amount, 0);
  t.append_row(std::vector<Cell>{{u8"a"}, {u8"1234,5"}});
  t.append_row(std::vector<Cell>{{u8""}, {u8""}});
  t.append_row(std::vector<Cell>{{u8"c"}, {u8"x", false}});
  // The rows were a, an empty one and c. The insertion puts a blank row in front and the deletion
  // removes a, so the first fill ends with "x" in row 2.
  t.insert_empty_row(0);
  t.delete_rows(1, 2);
  // Blank tests need no reading: the text is the raw form.
  EXPECT_TRUE(t.row_is_blank(0));
  EXPECT_TRUE(t.row_is_blank(1));
  EXPECT_FALSE(t.row_is_blank(2));
  t.rows(4);
  t.set_display_data(3, 1, u8"-7");
  t.append_row(std::vector<Cell>{{u8"d"}, {u8"1000"}});
  // Row 4 was appended under the amount field and must still read as "1.000,00" after this change;
  // row 5, appended next, reads as plain "1000".
  t.set_column_data(1, u8"Tekst", u8"", FL_ALIGN_LEFT, 13, &free_text, 0);
  t.append_row(std::vector<Cell>{{u8"e"}, {u8"1000"}});
  // An empty appended amount is valid, because the flag comes from the report and not from the
  // field.
  EXPECT_EQ(t.get_display_data(1, 1, false), (Table_display_element{true, true, u8"", u8"", u8""}));
  EXPECT_EQ(t.get_display_data(2, 1, false), (Table_display_element{false, false, u8"x", u8"x", u8"x"}));
  EXPECT_EQ(t.get_canonical(3, 1, false), u8"-7,00");
  EXPECT_EQ(t.get_display_data(4, 1, false),
            (Table_display_element{true, false, u8"1000", u8"1.000,00", u8"1.000,00"}));
  EXPECT_EQ(t.get_display_data(5, 1, false), (Table_display_element{true, false, u8"1000", u8"1000", u8"1000"}));
}

TEST(Printable_table_base, IndexErrorsAreProgrammingErrors)
{
  Table t(2);
  t.rows(1);
  // EXPECT_EXIT runs the statement in a separate process, so the table here lives on for the next
  // check. The message is matched as a regular expression, which is why parentheses are escaped
  // further down.
  EXPECT_EXIT(t.get_display_data(1, 0, false), testing::ExitedWithCode(1),
              "get_display_data: indgangsbetingelse ikke opfyldt:\n0 <= r && r < number_rows && 0 <= c && c < "
              "number_columns");
  // A plain text is first turned into an element, so the bad column is reported by
  // make_display_element. Storing a finished element skips that step and meets the check in
  // set_display_data.
  EXPECT_EXIT(t.set_display_data(0, 2, u8"x"), testing::ExitedWithCode(1),
              "make_display_element: indgangsbetingelse ikke opfyldt:\n0 <= column && column < number_columns");
  EXPECT_EXIT(t.set_display_data(0, 2, Table_display_element()), testing::ExitedWithCode(1),
              "set_display_data: indgangsbetingelse ikke opfyldt:\n0 <= c && c < number_columns && 0 <= r && r < "
              "number_rows");
  EXPECT_EXIT(t.get_column_layout(2), testing::ExitedWithCode(1),
              "get_column_layout: indgangsbetingelse ikke opfyldt:\n0 <= c && c < "
              "gsl::narrow<gsl::index>\\(column_layouts.size\\(\\)\\)");
  EXPECT_EXIT(t.all_rows_below_are_blank(1), testing::ExitedWithCode(1),
              "all_rows_below_are_blank: indgangsbetingelse ikke opfyldt:\n0 <= thisrow && thisrow < rows\\(\\)");
}

TEST(Printable_table_base, AnEditorThatThrowsIsAnInternalError)
{
  struct Throwing_field : any_input_field {
    bool is_valid(std::u8string const&) const override { throw std::runtime_error("kaput"); }
  };
  Fl_Group::current(nullptr);
  Throwing_field field;
  Table t(1);
  t.set_column_data(0, u8"x", u8"", FL_ALIGN_LEFT, 5, &field, 0);
  t.rows(1);
  // The exception does not reach the caller: the process ends with a message that names the
  // function and carries the exception's text.
  EXPECT_EXIT(t.set_display_data(0, 0, u8"a"), testing::ExitedWithCode(1),
              "Printable_table_base::make_display_element: kaput");
}
