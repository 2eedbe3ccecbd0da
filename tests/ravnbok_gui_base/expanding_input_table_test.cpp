/*
 * Drives Expanding_input_table through its own methods instead of through key events, then checks
 * row counts, selection strings, cell texts and drawn pixels. Table_test supplies the table, the
 * window and the readers text, stored and selection; the later drawing classes add pixel reading
 * and a comparison with FLTK's drawing. A table is filled first and shown before its editor opens
 * with success or its pixels are read. Cell texts follow the row number, as in "tekst 1" and
 * "1,50" for row 1, so a row can be recognised after it has moved.
 */
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ravnbok_gui_base/table_clipboard.hpp"
#include "tests/ravnbok_gui_base/table_fixture.hpp"
#include "tests/support/log_capture.hpp"

// After GoogleTest: X11's macros would break it.
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

using namespace quorix;
using test_support::Table_test;

namespace {

using Table_structure = Table_test;

TEST_F(Table_structure, StylesSetTheFlags)
{
  struct Case {
    Expanding_input_table::Style style;
    bool expandable, editable, auto_append, row_selection, multi_row_selection, tab_navigation, read_only;
  };
  // Read-only is the reverse of editable in each row, and only expanding_input may grow, by
  // request or by itself. A new style needs its own row here, since the loop sees nothing else.
  constexpr Case cases[] = {
      {Expanding_input_table::expanding_input, true, true, true, false, false, true, false},
      {Expanding_input_table::fixed_input, false, true, false, false, false, true, false},
      {Expanding_input_table::display_only, false, false, false, false, false, false, true},
      {Expanding_input_table::row_select, false, false, false, true, false, false, true},
      {Expanding_input_table::multi_row_select, false, false, false, true, true, false, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.style);
    // Built directly, not by the fixture, so what is checked is the constructor's result alone:
    // two columns, a header one row high and no rows, even for the style that appends rows itself.
    Expanding_input_table t(0, 0, 100, 100, 2, c.style);
    EXPECT_EQ(t.is_expandable(), c.expandable);
    EXPECT_EQ(t.is_editable(), c.editable);
    EXPECT_EQ(t.has_auto_append(), c.auto_append);
    EXPECT_EQ(t.using_row_selection(), c.row_selection);
    EXPECT_EQ(t.using_multi_row_selection(), c.multi_row_selection);
    EXPECT_EQ(t.tab_cell_nav() == 1, c.tab_navigation);
    EXPECT_EQ(t.is_read_only(), c.read_only);
    EXPECT_EQ(t.rows(), 0);
    EXPECT_EQ(t.cols(), 2);
    EXPECT_EQ(t.col_header_height(), look_and_feel.row_height);
  }
}

TEST_F(Table_structure, RowsAreAddedFilledAndCut)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  EXPECT_EQ(t.rows(), 2);
  // The table's own row count and the base class's are asked for separately, because they can
  // differ: append_row raises the first without the second until show_appended_rows is called.
  EXPECT_EQ(t.Fl_Table::rows(), 2);
  EXPECT_EQ(t.row_height(1), look_and_feel.row_height);
  // Five values for four columns: the last has nowhere to go, and "note" must still be what the
  // fourth column holds. The texts pass through the columns' formats on the way in, so "7" becomes
  // "7,00" and "1.2.2024", day first, becomes "2024-02-01".
  t.add_row({u8"a", u8"7", u8"1.2.2024", u8"note", u8"surplus"});
  EXPECT_EQ(text(2, 1), "7,00");
  EXPECT_EQ(text(2, 2), "2024-02-01");
  EXPECT_EQ(text(2, 3), "note");
  // A row shorter than the table is accepted, and the columns it does not reach stay blank.
  t.add_row({u8"kort"});
  EXPECT_EQ(text(3, 0), "kort");
  EXPECT_EQ(text(3, 1), "");
  EXPECT_TRUE(t.data_changed());
  // Setting a smaller count cuts from the end, so row 0 keeps its text, and FLTK's count has to
  // follow in the same call.
  t.rows(1);
  EXPECT_EQ(t.Fl_Table::rows(), 1);
  EXPECT_EQ(text(0, 0), "tekst 0");
}

TEST_F(Table_structure, AFillThroughTheModelIsShownAtOnce)
{
  auto& t = make_table(Expanding_input_table::display_only, 0);
  show_table();
  // append_row is given a type of the caller's own, with a text and a validity flag. The flag
  // defaults to true, so only the second cell of each row below is marked as refused.
  struct Cell {
    std::u8string text;
    bool valid = true;
  };
  t.reserve_rows(1000);
  for (int r = 0; r < 1000; ++r) t.append_row(std::vector<Cell>{{u8"række"}, {u8"x", false}});
  // Appending leaves FLTK's row count alone, so a long fill costs it nothing per row. The one call
  // after the loop brings the count from 0 to 1000 and sets the row heights; without it FLTK would
  // still see an empty table.
  EXPECT_EQ(t.Fl_Table::rows(), 0);
  t.show_appended_rows();
  EXPECT_EQ(t.Fl_Table::rows(), 1000);
  EXPECT_EQ(t.row_height(999), look_and_feel.row_height);
  EXPECT_FALSE(t.get_display_data(999, 1, true).valid);
}

TEST_F(Table_structure, DeletingRowsMovesTheCursorToTheFirstRowAfter)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 5);
  t.cursor_to(3, 2);
  // The range excludes its end, so 3 to 3 is empty: all five rows stay, and so does the cursor,
  // column included.
  t.delete_rows(3, 3);
  EXPECT_EQ(selection(), "rb 3, re 4, cb 2, ce 3, cr 3, cc 2, sr 3, sc 2");
  // A start below zero is taken as 0, so -5 to 1 deletes row 0 only. Five rows become four, "tekst
  // 1" moves to the top, and the cursor goes to the first column of the row that took the deleted
  // one's place.
  t.delete_rows(-5, 1);
  EXPECT_EQ(t.rows(), 4);
  EXPECT_EQ(text(0, 0), "tekst 1");
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{0, 0}));
  // An end past the table is cut to the row count: rows 2 and 3 go and two remain. No row follows
  // the deleted ones, so the cursor falls back to the last row, 1.
  t.delete_rows(2, 99);
  EXPECT_EQ(t.rows(), 2);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{1, 0}));
  t.delete_row(0);
  EXPECT_EQ(text(0, 0), "tekst 2");
}

TEST_F(Table_structure, DeletingEveryRowLeavesAnExpandableTableOneEmptyRow)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  // delete_all keeps an expandable table usable by leaving one blank row to type in, while a table
  // that cannot grow ends with none. clear_table_rows makes no such exception and leaves zero rows
  // in the expandable table too.
  t.delete_all();
  EXPECT_EQ(t.rows(), 1);
  EXPECT_TRUE(t.row_is_blank(0));
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{0, 0}));

  auto& display = make_table(Expanding_input_table::display_only, 3);
  display.delete_all();
  EXPECT_EQ(display.rows(), 0);

  auto& cleared = make_table(Expanding_input_table::expanding_input, 3);
  cleared.clear_table_rows();
  EXPECT_EQ(cleared.rows(), 0);
}

TEST_F(Table_structure, InsertingARowMovesTheRowsBelowDown)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 4);
  t.set_display_data(2, 3, u8"note 2");
  t.cursor_to(2, 2);
  // The new row takes the cursor's index, 2, and the cursor stays there but goes to column 0. Old
  // row 2 is then found at 3 with every cell, "2,50" and its note included, and old row 3 at 4
  // with its date.
  t.insert_row();
  EXPECT_EQ(t.rows(), 5);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 0}));
  EXPECT_TRUE(t.row_is_blank(2));
  EXPECT_EQ(text(1, 0), "tekst 1");
  EXPECT_EQ(text(3, 0), "tekst 2");
  EXPECT_EQ(text(3, 1), "2,50");
  EXPECT_EQ(text(3, 3), "note 2");
  EXPECT_EQ(text(4, 2), "2024-01-04");

  // A table without rows gets a row to insert above.
  t.clear_table_rows();
  // Two rows result, not one: the first is made so that there is something to insert above, and
  // the insertion adds the second.
  t.insert_row();
  EXPECT_EQ(t.rows(), 2);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{0, 0}));
}

using Table_cursor = Table_test;

TEST_F(Table_cursor, CursorTargetsOutsideTheTableAreClampedAndLogged)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 5);
  test_support::Log_capture log;
  t.cursor_to(7, 2);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{4, 2}));
  // Row and column are clamped one by one, so this single call logs two errors, the row's before
  // the column's. With the one from the call above that makes the three expected, in this order.
  t.cursor_to(-1, 9);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{0, 3}));
  std::vector<std::string> const expected{
      "cursor_to: invalid row 7, number or rows is 5, set row to 4",
      "cursor_to: invalid row -1, set row to 0",
      "cursor_to: invalid column 9, set to 3",
  };
  auto const errors = log.at(logging::severity_level::error);
  ASSERT_EQ(errors.size(), expected.size());
  // Only the end of each record is compared, since the log puts text of its own before the
  // message. The wording must match what cursor_to writes, "number or rows" included.
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_TRUE(errors[i].ends_with(expected[i] + "[$]")) << errors[i];

  auto& empty = make_table(Expanding_input_table::expanding_input, 0);
  log.clear();
  // Row 0 does not exist in an empty table, yet asking for it is no error: the selection stays
  // empty and the cursor reads as the origin.
  empty.cursor_to(0, 0);
  EXPECT_TRUE(log.at(logging::severity_level::error).empty());
  EXPECT_TRUE(empty.get_selected_area().empty());
  EXPECT_EQ(empty.get_cursor_position(), (rc_pair{0, 0}));
}

TEST_F(Table_cursor, RowSelectionCoversTheWholeRow)
{
  auto& t = make_table(Expanding_input_table::row_select, 5);
  t.cursor_to(2, 3);
  // A single row reads as 2 to 3 and four columns as 0 to 4, so the area's ends are exclusive. The
  // whole row is selected, but the column asked for, 3, is kept as the cursor's position.
  EXPECT_EQ(selection(), "rb 2, re 3, cb 0, ce 4, cr 2, cc 0, sr 2, sc 3");
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 3}));
  // Covers the row from the other side than cursor_to does: the selection starts in column 3 and
  // reaches back to 0.
  t.select_full_row(4);
  EXPECT_EQ(selection(), "rb 4, re 5, cb 0, ce 4, cr 4, cc 3, sr 4, sc 0");
}

TEST_F(Table_cursor, RelativeMovesStopAtTheEdgesAndDropTheSelection)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  t.set_selection(2, 3, 1, 1);
  t.cursor_home();
  EXPECT_EQ(selection(), "rb 0, re 1, cb 0, ce 1, cr 0, cc 0, sr 0, sc 0");
  // The second pair is the selection's moving end, so the cursor is already at 0, 0 here.
  // cursor_home must drop the selection all the same and may not return early because the position
  // is unchanged.
  t.set_selection(2, 2, 0, 0);
  t.cursor_home();
  EXPECT_EQ(selection(), "rb 0, re 1, cb 0, ce 1, cr 0, cc 0, sr 0, sc 0");
  t.cursor_end();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 3}));
  t.cursor_end_previous_line();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{1, 3}));
  // Advancing from the last column wraps to the start of the next row: 1, 3 becomes 2, 0.
  t.cursor_advance();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 0}));
  t.cursor_advance();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 1}));
  // There is no next row after row 2, so the cursor only goes back to column 0 of the same row;
  // this call adds no row even to an expandable table.
  t.cursor_start_next_line();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 0}));
  t.cursor_up();
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{1, 0}));
}

TEST_F(Table_cursor, SelectionsToTheEndsKeepTheAnchor)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 4);
  t.cursor_to(2, 1);
  t.select_to_end();
  EXPECT_EQ(selection(), "rb 2, re 4, cb 1, ce 4, cr 2, cc 1, sr 3, sc 3");
  // Reaching for the other end starts again from the anchor at 2, 1 and drops what was selected
  // below it. The anchor's own cell belongs to both selections, hence rows 0 to 3 and columns 0 to
  // 2, ends excluded.
  t.select_to_home();
  EXPECT_EQ(selection(), "rb 0, re 3, cb 0, ce 2, cr 2, cc 1, sr 0, sc 0");
  // Unlike the two calls above, select_all moves the anchor, to 0, 0.
  t.select_all();
  EXPECT_EQ(selection(), "rb 0, re 4, cb 0, ce 4, cr 0, cc 0, sr 3, sc 3");
  EXPECT_TRUE(t.is_selected(3, 3));
}

using Table_editing = Table_test;

TEST_F(Table_editing, TypedTextIsInterpretedByTheColumnsEditorWhenTheEditEnds)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  ASSERT_TRUE(t.start_editing(1, 1, u8"1234,5"));
  EXPECT_TRUE(t.editing());
  EXPECT_TRUE(t.get_current_input_field()->visible());
  auto const p = t.cell_position_and_size(1, 1);
  EXPECT_EQ(t.get_editor_position(), p);
  // Copying and printing see the live text; the store keeps the old one.
  EXPECT_EQ(text(1, 1), "1.234,50");
  EXPECT_EQ(stored(1, 1), "1,50");
  ASSERT_TRUE(t.end_editing(false));
  EXPECT_FALSE(t.editing());
  // The store keeps the text as typed beside its formatted form, so "1234,5" is still there next
  // to "1.234,50".
  auto const cell = t.get_display_data(1, 1, true);
  EXPECT_EQ(u8string_to_string(cell.raw), "1234,5");
  EXPECT_EQ(u8string_to_string(cell.canonical), "1.234,50");
  EXPECT_TRUE(cell.valid);
  ASSERT_EQ(t.edited.size(), 1u);
  EXPECT_EQ(t.edited[0], (rc_pair{1, 1}));
  // With no edit open there is nothing to end, and the return value says so.
  EXPECT_FALSE(t.end_editing(false));

  // A text the column's editor cannot read is neither lost nor put back: it is stored as typed and
  // marked invalid.
  t.start_editing(0, 1, u8"abc");
  t.end_editing(false);
  EXPECT_FALSE(t.get_display_data(0, 1, true).valid);
  EXPECT_EQ(stored(0, 1), "abc");
}

TEST_F(Table_editing, AnEmptyTextEditsTheStoredContent)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.start_editing(0, 0, u8"");
  EXPECT_EQ(u8string_to_string(t.get_current_input_field()->get_value()), "tekst 0");
  // Starting another edit commits the first.
  t.start_editing(1, 0, u8"ny");
  EXPECT_EQ(t.get_editing_cell(), (rc_pair{1, 0}));
  t.end_editing(false);
  EXPECT_EQ(stored(1, 0), "ny");
  // Two edits have ended but one is reported: the first was committed with its text unchanged.
  EXPECT_EQ(t.edited.size(), 1u);
}

TEST_F(Table_editing, ACancelledEditKeepsTheCellAndAnUnchangedOneIsNotReported)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.start_editing(0, 2, u8"31.12.2024");
  // True means that an edit was open and is now closed, not that anything was stored.
  EXPECT_TRUE(t.end_editing(true));
  EXPECT_EQ(stored(0, 2), "2024-01-01");
  EXPECT_FALSE(t.data_changed());
  // Whether a cell changed is judged by the formatted value, not by the typed characters:
  // "1.1.2024" reads as "2024-01-01", which is already there.
  t.start_editing(0, 2, u8"1.1.2024");
  t.end_editing(false);
  EXPECT_TRUE(t.edited.empty());
  EXPECT_FALSE(t.data_changed()) << "the same date in another form";
}

TEST_F(Table_editing, OnlyColumnsWithAnEditorOfAnEditableTableCanBeEdited)
{
  auto& t = make_table(Expanding_input_table::fixed_input, 2);
  EXPECT_TRUE(t.can_edit(0));
  // Column 3 exists but has no editor, while column 4 lies past the last one. start_editing
  // refuses the former as well as row 2 of a two-row table.
  EXPECT_FALSE(t.can_edit(3));
  EXPECT_FALSE(t.can_edit(4));
  EXPECT_FALSE(t.start_editing(0, 3, u8"x"));
  EXPECT_FALSE(t.start_editing(2, 0, u8"x"));
  auto& display = make_table(Expanding_input_table::display_only, 2);
  EXPECT_FALSE(display.can_edit(0));
  EXPECT_FALSE(display.start_editing(0, 0, u8"x"));
}

TEST_F(Table_editing, ClearingASelectionNeedsEveryColumnEditable)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  t.set_display_data(1, 3, u8"note");
  // The selection takes in column 3, which cannot be edited, so nothing at all is cleared, not
  // even the editable cells of column 1. Narrowed to columns 1 and 2 below, the same call
  // succeeds.
  t.set_selection(0, 1, 1, 3);
  EXPECT_FALSE(t.clear_selection());
  EXPECT_EQ(text(1, 3), "note");
  EXPECT_EQ(text(0, 1), "0,50");
  t.set_selection(0, 1, 1, 2);
  EXPECT_TRUE(t.clear_selection());
  EXPECT_EQ(text(0, 1), "");
  EXPECT_EQ(text(1, 2), "");
  EXPECT_EQ(text(1, 0), "tekst 1");
}

TEST_F(Table_editing, AnEditOfARowThatGoesAwayIsDropped)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  t.start_editing(2, 0, u8"tabt");
  // Cutting the row away ends its edit without storing it. Growing the table again shows that
  // neither the typed text nor the old "tekst 2" comes back with the row.
  t.rows(2);
  EXPECT_FALSE(t.editing());
  t.rows(3);
  EXPECT_EQ(text(2, 0), "");
  // Deleting rows commits an edit before the rows move.
  t.start_editing(2, 0, u8"gemt");
  t.delete_row(0);
  EXPECT_EQ(text(1, 0), "gemt");
}

// The colours of the cursor, a selection and a refused text, read back
// from the screen.
class Table_drawing : public Table_test {
protected:
  Colour pixel(int x, int y)
  {
    auto const rgb = test_support::shown_pixel(window, x, y);
    return {rgb[0], rgb[1], rgb[2]};
  }
  // Just inside the cell's frame, left of any text.
  Colour cell_colour(long r, long c)
  {
    auto const p = table->cell_position_and_size(r, c);
    return pixel(p.x + 1, p.y + 1);
  }
};

TEST_F(Table_drawing, CellsShowTheCursorTheSelectionAndRefusedTexts)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 6);
  t.set_display_data(4, 1, u8"abc");
  t.set_display_data(5, 3, u8"info@firma.dk");
  t.set_selection(1, 0, 2, 2);
  show_table();
  auto const& colours = look_and_feel.colours;
  // The second corner given to set_selection, 2, 2, is shown as the cursor; the rest of the block
  // has the selection's colour.
  EXPECT_EQ(cell_colour(2, 2), colours.cursor.background);
  EXPECT_EQ(cell_colour(1, 1), colours.selected.background);
  EXPECT_EQ(cell_colour(4, 1), colours.error.background);
  EXPECT_EQ(cell_colour(4, 0), colours.normal.background);
  // The cursor cell has a frame; selected ones have none.
  auto const p = t.cell_position_and_size(2, 2);
  EXPECT_EQ(pixel(p.x, p.y + p.h / 2), colour::black);
  screenshot(window, "cursor-selection-refused");
  // Puts the cursor on the refused text: the cursor's colour wins over the error colour, and the
  // cells selected before return to normal.
  t.set_selection(4, 1, 4, 1);
  pump();
  EXPECT_EQ(cell_colour(4, 1), colours.cursor.background);
  EXPECT_EQ(cell_colour(1, 1), colours.normal.background);
  t.start_editing(0, 0, u8"skrives");
  screenshot(window, "colours");
}

// A text cut by its column showed half a letter at the edge: it ends in
// "…" after its last whole character that leaves room for the mark, as a
// column's width where fl_width says the text fits, and a pixel less, show.
// Copies keep the text whole.
TEST_F(Table_drawing, ATextItsColumnCutsEndsInAMarkAfterAWholeCharacter)
{
  auto& t = make_table(Expanding_input_table::display_only, 3);
  show_table();
  // Keeps the cursor away from rows 0 and 1 of column 0, which are compared pixel by pixel below;
  // its colours on either would count as a difference.
  t.cursor_to(2, 2);
  // fl_width measures in the font currently selected, so the table's font has to be set before any
  // width is taken.
  look_and_feel.font_select();
  auto const width = [](std::u8string_view text) {
    return fl_width(as_charptr(text.data()), static_cast<int>(text.size()));
  };
  double const mark = width(u8"…");
  int const margins = 2 * Expanding_input_table::cell_text_margin();
  for (std::u8string const text :
       {u8"HUSLEJE MAJ MØDELOKALE WWW KVARTAL IV", u8"æøåÆØÅ æble", u8"€ – “pris” ☕🍰 kage"}) {
    SCOPED_TRACE(as_charptr(text.c_str()));
    // Where each character ends.
    std::vector<std::size_t> ends;
    // Steps by whole UTF-8 characters and notes byte offsets, so that no cut splits a character:
    // "æøå" gives 2, 4 and 6.
    for (std::size_t at = 0; at < text.size();) {
      at += static_cast<std::size_t>(fl_utf8len1(static_cast<char>(text[at])));
      ends.push_back(at);
    }
    // Index k keeps k + 1 characters. The first text has 37, so its starts of 2, 19 and 36
    // characters are tried, the last leaving out just one.
    for (std::size_t const k : {std::size_t{1}, ends.size() / 2, ends.size() - 2}) {
      for (int const less : {0, 1}) {
        // The cast drops fractions: a start and mark 50.6 wide give 50 pixels, in which that start
        // no longer fits. What should be shown is therefore worked out below from the column's
        // real width, not taken from k.
        int const column = margins + static_cast<int>(width(text.substr(0, ends[k])) + mark) - less;
        SCOPED_TRACE(column);
        // The text whole where it fits, else its longest start that leaves
        // room for the mark.
        auto expected = text;
        if (width(text) > column - margins) {
          // Stays 0 when not even one character leaves room for the mark, and the mark then stands
          // alone.
          std::size_t kept = 0;
          for (auto const end : ends)
            if (width(text.substr(0, end)) + mark <= column - margins) kept = end;
          expected = text.substr(0, kept) + u8"…";
        }
        t.set_column_width(0, column);
        t.set_display_data(0, 0, text);
        // Row 1 holds the expected result as a text of its own, short enough to be drawn uncut, as
        // the width check below confirms. Both cells share column and colours, so row 0 must come
        // out identical.
        t.set_display_data(1, 0, expected);
        EXPECT_LE(width(expected), column - margins);
        auto const drawn = test_support::drawn_offscreen(window, [&] { t.draw_whole(); });
        auto const cut = t.cell_position_and_size(0, 0), whole = t.cell_position_and_size(1, 0);
        ASSERT_EQ(cut.w, whole.w);
        long differing = 0;
        for (int y = 0; y < cut.h; ++y)
          for (int x = 0; x < cut.w; ++x)
            for (int i = 0; i < 3; ++i) {
              auto const at = [&](auto const& p) {
                // Three bytes a pixel, in lines as wide as the window: at a width of 600, pixel 5,
                // 2 starts at byte (2 * 600 + 5) * 3 = 3615.
                return drawn[static_cast<std::size_t>(((p.y + y) * window.w() + p.x + x) * 3 + i)];
              };
              if (at(cut) != at(whole)) ++differing;
            }
        EXPECT_EQ(differing, 0) << "drawn unlike \"" << as_charptr(expected.c_str()) << "\"";
      }
    }
    // Copying needs the cell selected, which also colours it, so the cursor goes back to 2, 2
    // before the next text is compared.
    t.set_selection(0, 0, 0, 0);
    EXPECT_EQ(read_tab_separated_text(t.copy_selection()), Text_records{{text}});
    t.cursor_to(2, 2);
  }
  t.set_display_data(0, 0, u8"HUSLEJE MAJ MØDELOKALE WWW KVARTAL IV");
  t.set_display_data(1, 0, u8"købt kaffe og æbler på tørvej, bilag 1042");
  t.set_column_width(0, margins + static_cast<int>(width(u8"HUSLEJE MAJ MØDELOKALE")));
  screenshot(window, "cut-text");
}

// A table's texts, plain cell fills and header boxes go to the X server
// together as its drawing ends, the texts with glyphs of our own; FLTK
// would draw each itself. Both must show the same pixels.
class Table_texts : public Table_drawing {
protected:
  void fill_with_texts(test_support::Recording_table& t)
  {
    t.set_display_data(0, 0, u8"Ærø Købstad, Åbenrå");
    t.set_display_data(1, 1, u8"1.234.567.890.123,45 og en tekst for lang til cellen");
    t.set_display_data(2, 0, u8"faneblad\tog\u00e6nde");
    t.set_display_data(2, 3, u8"info@firma.dk");
    // FLTK can read "@" in a text as the start of a symbol, so the two ways of drawing would
    // differ here if only one of them took it literally.
    t.set_display_data(3, 0, u8"@C@-> uden symboler");
    t.set_display_data(4, 3, u8"linje\nto");
    t.set_display_data(5, 1, u8"abc");
    t.set_display_data(6, 0, u8"€ 1.000 – “pris”");
    // Glyphs whose images overlap their neighbours'.
    t.set_display_data(7, 0, u8"fjord ffj Tj /// y,j _¯_ AVAWAY ry Wy");
    t.set_display_data(7, 1, u8"kr. 1.234,50 fj");
    // Cut where such glyphs meet, in rows one under the other.
    t.set_display_data(9, 3, u8"////////////////////////////////");
    t.set_display_data(10, 3, u8"ffffffffffffffffffffffffffffffff");
    t.set_display_data(11, 3, u8"AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV");
    // Puts some of the texts on the selection's and the cursor's backgrounds, where the smoothed
    // edges of glyphs blend with other colours than in a normal cell.
    t.set_selection(6, 0, 8, 2);
    // Headings of two lines, and one wider than its column.
    t.set_column_data(1, u8"Beløb i alt med moms og gebyrer", u8"", FL_ALIGN_RIGHT, 13, nullptr, 0);
    t.set_column_data(3, u8"Note", u8"(intern)", FL_ALIGN_LEFT, 8, nullptr, 0);
  }

  // The table drawn afresh into a pixmap of the window's size, read back:
  // other tests' windows may cover the window itself on the shared display.
  long pixels_unlike_fltks(test_support::Recording_table& t)
  {
    auto const drawn = [&] { return test_support::drawn_offscreen(window, [&] { t.draw_whole(); }); };
    auto const shown = drawn();
    std::vector<unsigned char> drawn_by_fltk;
    {
      // Lives only inside this block, so the first drawing is made without it and the second with
      // it.
      Texts_through_fltk const fltk;
      drawn_by_fltk = drawn();
    }
    EXPECT_EQ(shown.size(), drawn_by_fltk.size());
    long differing = 0;
    // Counts colour bytes, so one differing pixel may add up to three; callers only ask whether
    // the sum is 0. The smaller size bounds the loop because a failed size check above does not
    // stop the function.
    for (std::size_t i = 0; i < std::min(shown.size(), drawn_by_fltk.size()); ++i)
      if (shown[i] != drawn_by_fltk[i]) ++differing;
    return differing;
  }
};

TEST_F(Table_texts, ShowAsFltkDrawsThem)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 30);
  // Writes as far down as row 11, so the table needs at least 12 rows.
  fill_with_texts(t);
  show_table();
  EXPECT_EQ(pixels_unlike_fltks(t), 0);
  screenshot(window, "texts");
}

TEST_F(Table_texts, InSubpixelGlyphsShowAsFltkDrawsThem)
{
  // Glyphs with a coverage for each colour are Xft's to draw. Every font
  // this process opens from now on has them, as the larger one does.
  fl_open_display();
  // Not destroyed here, because Xft keeps the pattern it is given as the display's defaults.
  FcPattern* const subpixel = FcPatternCreate();
  FcPatternAddInteger(subpixel, FC_RGBA, FC_RGBA_RGB);
  ASSERT_TRUE(XftDefaultSet(fl_display, subpixel));
  // Has to come after the new defaults: a font opened earlier keeps its old glyphs, and the larger
  // scale makes the table use sizes that are opened anew.
  test_support::use_program_look_and_feel(1.3);
  auto& t = make_table(Expanding_input_table::expanding_input, 30);
  fill_with_texts(t);
  show_table();
  EXPECT_EQ(pixels_unlike_fltks(t), 0);
  screenshot(window, "subpixel-texts");
}

TEST_F(Table_drawing, RowSelectionTablesColourTheWholeRowWithoutAFrame)
{
  auto& t = make_table(Expanding_input_table::multi_row_select, 6);
  t.set_selection(1, 0, 3, 3);
  show_table();
  auto const& colours = look_and_feel.colours;
  EXPECT_EQ(cell_colour(3, 0), colours.cursor.background);
  EXPECT_EQ(cell_colour(3, 3), colours.cursor.background);
  EXPECT_EQ(cell_colour(1, 2), colours.selected.background);
  EXPECT_EQ(cell_colour(4, 2), colours.normal.background);
  auto const p = t.cell_position_and_size(3, 1);
  // The same spot on the cursor's cell is black in a table that moves by cell; here the background
  // runs through to the cell's edge.
  EXPECT_EQ(pixel(p.x, p.y + p.h / 2), colours.cursor.background);
  screenshot(window, "rows");
}

TEST_F(Table_drawing, TheFirstCursorMoveRedrawsTheCellShownAsTheCursorBefore)
{
  // A new table has no cursor of FLTK's and shows it on the first cell (the
  // first row of a row table). When the cursor first moves, that cell is
  // drawn anew, and the rows below the new cursor are left as they were.
  struct Case {
    Expanding_input_table::Style style;
    std::set<std::pair<long, long>> left, reached;
  };
  Case const cases[] = {
      {Expanding_input_table::expanding_input, {{0, 0}}, {{3, 2}}},
      {Expanding_input_table::row_select, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.style);
    auto& t = make_table(c.style, 6);
    show_table();
    // Read off the screen: that draws the whole window again.
    ASSERT_EQ(cell_colour(0, 0), look_and_feel.colours.cursor.background);
    // Finishes the drawing that reading the screen caused, before the record is cleared, so that
    // only the cursor's move is counted.
    pump();
    Exposes_seen const exposes;
    t.drawn.clear();
    t.cursor_to(3, 2);
    pump();
    std::set<std::pair<long, long>> drawn;
    for (auto const& cell : t.drawn) drawn.insert({cell.row, cell.column});
    // Both lists are minimums: other cells may be redrawn as well, as long as they are not below
    // row 3, where the cursor ends.
    for (auto const& cell : c.left) EXPECT_TRUE(drawn.contains(cell)) << cell.first << ", " << cell.second;
    for (auto const& cell : c.reached) EXPECT_TRUE(drawn.contains(cell)) << cell.first << ", " << cell.second;
    // Another test's window that moved away from ours has it drawn whole.
    if (exposes.count() == 0) {
      EXPECT_TRUE(std::ranges::none_of(drawn, [](auto const& cell) { return cell.first > 3; }));
    }
  }
}

}  // namespace
