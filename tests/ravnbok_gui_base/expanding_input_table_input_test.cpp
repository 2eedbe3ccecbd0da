// Keys, typed text and the mouse, sent through FLTK's event path.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "tests/ravnbok_gui_base/grid_view_check.hpp"
#include "tests/ravnbok_gui_base/table_fixture.hpp"
#include "tests/support/log_capture.hpp"

#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

using namespace quorix;
using test_support::Table_test;

namespace {

class Table_keys : public Table_test {
protected:
  std::string editor_text() const { return u8string_to_string(table->get_current_input_field()->get_value()); }
  rc_pair cursor() const { return table->get_cursor_position(); }
};

TEST_F(Table_keys, TypingReplacesTheCellAndEnterStoresItAndMovesOn)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.cursor_to(0, 1);
  type("7");
  ASSERT_TRUE(t.editing());
  EXPECT_EQ(editor_text(), "7");
  type("8,5");
  EXPECT_EQ(editor_text(), "78,5");
  EXPECT_EQ(key(FL_Enter, 0, "\r"), 1);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(stored(0, 1), "78,50");
  EXPECT_EQ(cursor(), (rc_pair{0, 2}));
  // The table keeps the keys after the edit.
  EXPECT_EQ(Fl::focus(), &t);
  ASSERT_EQ(t.edited.size(), 1u);
}

TEST_F(Table_keys, ACommitRedrawsTheEditedCellAndTheCursorsOnly)
{
  struct Case {
    int key, state;
    char const* typed;
    long next_column;
  };
  auto& t = make_table(Expanding_input_table::expanding_input, 20);
  show_table();
  for (auto const& c : {Case{FL_Enter, 0, "\r", 2}, Case{FL_Tab, 0, "\t", 2}, Case{FL_Tab, FL_SHIFT, "\t", 0}}) {
    SCOPED_TRACE(c.next_column);
    // The edited cell is drawn anew where the editor stood, and so is the
    // one the cursor went to; the rest of the grid is left as it was. A
    // round that another test's window exposed draws it all: it is taken
    // again.
    std::set<std::pair<long, long>> drawn;
    for (int round = 0; round < 5; ++round) {
      t.cursor_to(3, 1);
      type("7");
      pump();
      Exposes_seen const exposes;
      t.drawn.clear();
      key(c.key, c.state, c.typed);
      ASSERT_FALSE(t.editing());
      pump();
      drawn.clear();
      for (auto const& cell : t.drawn) drawn.insert({cell.row, cell.column});
      if (exposes.count() == 0) break;
    }
    EXPECT_EQ(drawn, (std::set<std::pair<long, long>>{{3, 1}, {3, c.next_column}}));
    EXPECT_EQ(stored(3, 1), "7,00");
  }
}

TEST_F(Table_keys, BackspaceAndF2EditTheExistingContent)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  key(FL_BackSpace, 0, "\b");
  ASSERT_TRUE(t.editing());
  EXPECT_EQ(editor_text(), "tekst 0");
  key(FL_BackSpace, 0, "\b");
  EXPECT_EQ(editor_text(), "tekst");
  EXPECT_EQ(key(FL_Escape, 0, "\033"), 1);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(stored(0, 0), "tekst 0");

  EXPECT_EQ(key(FL_F + 2), 1);
  ASSERT_TRUE(t.editing());
  EXPECT_EQ(editor_text(), "tekst 0");
  type("!");
  EXPECT_EQ(key(FL_F + 2), 1);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(stored(0, 0), "tekst 0!");
  EXPECT_EQ(cursor(), (rc_pair{0, 0}));
}

TEST_F(Table_keys, EnterOnTheLastCellAppendsARowOrGoesHome)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.cursor_to(1, 3);
  EXPECT_EQ(key(FL_Enter, 0, "\r"), 1);
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(cursor(), (rc_pair{2, 0}));
  EXPECT_EQ(t.updates, 1);

  auto& fixed = make_table(Expanding_input_table::fixed_input, 2);
  show_table();
  fixed.cursor_to(1, 3);
  EXPECT_EQ(key(FL_KP_Enter, 0, "\r"), 1);
  EXPECT_EQ(fixed.rows(), 2);
  EXPECT_EQ(fixed.get_cursor_position(), (rc_pair{0, 0}));
}

TEST_F(Table_keys, TabGoesThroughARowAndOntoANewRow)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.cursor_to(1, 0);
  type("a");
  press_tab(window);
  EXPECT_EQ(stored(1, 0), "a");
  EXPECT_EQ(cursor(), (rc_pair{1, 1}));
  press_tab(window);
  press_tab(window);
  EXPECT_EQ(cursor(), (rc_pair{1, 3}));
  EXPECT_EQ(press_tab(window), 1);
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(cursor(), (rc_pair{2, 0}));
  EXPECT_EQ(press_tab(window, true), 1);
  EXPECT_EQ(cursor(), (rc_pair{1, 3}));
  press_tab(window, true);
  EXPECT_EQ(cursor(), (rc_pair{1, 2}));
  t.cursor_to(1, 3);
  press_tab(window);
  EXPECT_EQ(cursor(), (rc_pair{2, 0}));
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(Fl::focus(), &t);
}

TEST_F(Table_keys, TabAtTheEndOfAFixedTableGoesHome)
{
  auto& t = make_table(Expanding_input_table::fixed_input, 2);
  show_table();
  t.cursor_to(1, 3);
  EXPECT_EQ(press_tab(window), 1);
  EXPECT_EQ(cursor(), (rc_pair{0, 0}));
  EXPECT_EQ(t.rows(), 2);
}

TEST_F(Table_keys, TabLeavesTablesThatDoNotMoveByCell)
{
  window.begin();
  auto* const button = quorix::add_widget<Fl_Button>(10, 350, 80, 25, "Knap").get();
  window.end();
  auto& t = make_table(Expanding_input_table::display_only, 2);
  show_table();
  press_tab(window);
  EXPECT_EQ(Fl::focus(), button);
  EXPECT_EQ(cursor(), (rc_pair{0, 0}));

  // Shift+Tab on the first cell of an editable table leaves it too.
  auto& editable = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  editable.cursor_to(0, 0);
  press_tab(window, true);
  EXPECT_NE(Fl::focus(), &editable);
  (void)t;
}

TEST_F(Table_keys, TabMovesByRowWhereARowTableTurnsItOn)
{
  auto& t = make_table(Expanding_input_table::row_select, 3);
  t.tab_cell_nav(1);
  show_table();
  t.cursor_to(1, 0);
  press_tab(window);
  EXPECT_EQ(selection(), "rb 2, re 3, cb 0, ce 4, cr 2, cc 3, sr 2, sc 0");
  press_tab(window);
  EXPECT_EQ(cursor().row, 0);
  press_tab(window, true);
  EXPECT_EQ(cursor().row, 2);
}

TEST_F(Table_keys, ArrowsAtTheEdgesAreSwallowed)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  struct Case {
    char const* name;
    rc_pair from;
    int key;
    rc_pair to;
  };
  Case const cases[] = {
      {"Up in row 0", {0, 1}, FL_Up, {0, 1}},
      {"Down in the last row", {2, 1}, FL_Down, {2, 1}},
      {"Left in column 0", {1, 0}, FL_Left, {1, 0}},
      {"Right in the last column", {1, 3}, FL_Right, {1, 3}},
      {"Down", {0, 1}, FL_Down, {1, 1}},
      {"Left", {1, 2}, FL_Left, {1, 1}},
      {"Home", {1, 2}, FL_Home, {1, 0}},
      {"End", {1, 2}, FL_End, {1, 3}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    t.cursor_to(c.from);
    EXPECT_EQ(key(c.key), 1);
    EXPECT_EQ(cursor(), c.to);
    EXPECT_EQ(Fl::focus(), &t);
  }
}

TEST_F(Table_keys, ShiftExtendsTheSelectionFromTheAnchor)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 6);
  show_table();
  t.cursor_to(4, 3);
  for (int i = 0; i < 3; ++i) key(FL_Up, FL_SHIFT);
  for (int i = 0; i < 2; ++i) key(FL_Left, FL_SHIFT);
  EXPECT_EQ(selection(), "rb 1, re 5, cb 1, ce 4, cr 4, cc 3, sr 1, sc 1");
  key(FL_End, FL_COMMAND | FL_SHIFT);
  EXPECT_EQ(selection(), "rb 4, re 6, cb 3, ce 4, cr 4, cc 3, sr 5, sc 3");
  key(FL_Home, FL_COMMAND);
  EXPECT_EQ(selection(), "rb 0, re 1, cb 0, ce 1, cr 0, cc 0, sr 0, sc 0");
  key(FL_End, FL_COMMAND);
  EXPECT_EQ(cursor(), (rc_pair{5, 3}));
  key(FL_Home, FL_COMMAND | FL_SHIFT);
  EXPECT_EQ(selection(), "rb 0, re 6, cb 0, ce 4, cr 5, cc 3, sr 0, sc 0");
}

TEST_F(Table_keys, PageDownMovesByTheRowsInViewAndClampsAtTheEnd)
{
  // Exactly ten rows in view.
  int const height = 2 + look_and_feel.row_height + 10 * look_and_feel.row_height;
  auto& t = make_table(Expanding_input_table::display_only, 10, 10, 10, 620, height);
  show_table();
  test_support::Log_capture log;
  EXPECT_EQ(key(FL_Page_Down), 1);
  EXPECT_EQ(cursor().row, 8);
  t.cursor_to(5, 1);
  key(FL_Page_Down);
  EXPECT_EQ(cursor(), (rc_pair{9, 1}));
  EXPECT_TRUE(log.contains("cursor_to: invalid row 13, number or rows is 10, set row to 9"));
  key(FL_Page_Up);
  EXPECT_EQ(cursor().row, 1);

  auto& long_table = make_table(Expanding_input_table::display_only, 100, 10, 10, 620, height);
  show_table();
  key(FL_Page_Down);
  EXPECT_EQ(long_table.get_cursor_position().row, 8);
  EXPECT_EQ(long_table.row_position(), 8);
  key(FL_Page_Down);
  EXPECT_EQ(long_table.get_cursor_position().row, 16);
  EXPECT_EQ(long_table.row_position(), 16);
}

TEST_F(Table_keys, CommandKeysOfTheTable)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  EXPECT_EQ(key('a', FL_COMMAND | FL_SHIFT, "\001"), 1);
  EXPECT_EQ(selection(), "rb 0, re 3, cb 0, ce 4, cr 0, cc 0, sr 2, sc 3");
  t.cursor_to(1, 0);
  EXPECT_EQ(key('i', FL_COMMAND, "\t"), 1);
  EXPECT_EQ(t.rows(), 4);
  EXPECT_TRUE(t.row_is_blank(1));
  EXPECT_EQ(key('f', FL_COMMAND, "\006"), 1);
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(text(1, 0), "tekst 1");
  // Alt leaves every key alone, and a table does not print itself unless it says so.
  EXPECT_EQ(key('a', FL_ALT, "a"), 0);
  EXPECT_EQ(key('p', FL_COMMAND, "\020"), 0);
  t.prints_itself = true;
  EXPECT_EQ(key('p', FL_COMMAND, "\020"), 1);
}

TEST_F(Table_keys, TablesThatCannotGrowLeaveRowKeysAndPasteToTheWindow)
{
  auto& t = make_table(Expanding_input_table::display_only, 3);
  show_table();
  for (int k : {'v', 'f', 'i', 'x'}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(key(k, FL_COMMAND), 0);
  }
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(key(FL_Enter, 0, "\r"), 0);
  EXPECT_EQ(key('x', 0, "x"), 0);
  EXPECT_FALSE(t.editing());
}

TEST_F(Table_keys, DeleteClearsOnlyEditableSelections)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  t.set_selection(0, 1, 1, 2);
  EXPECT_EQ(key(FL_Delete, 0, "\177"), 1);
  EXPECT_EQ(text(0, 1), "");
  EXPECT_EQ(text(1, 2), "");
  // X reports Delete as the DEL character: no edit may start from it.
  t.set_selection(0, 0, 0, 3);
  EXPECT_EQ(key(FL_Delete, 0, "\177"), 0);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(text(0, 0), "tekst 0");
}

TEST_F(Table_keys, PrivateUseCharactersAreNoText)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  show_table();
  EXPECT_EQ(key(FL_F + 5, 0, "\xef\x9c\x88"), 0);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(key(0xe6, 0, "æ"), 1);
  EXPECT_EQ(u8string_to_string(t.get_current_input_field()->get_value()), "æ");
}

TEST_F(Table_keys, TheOwnerIsToldOncePerEventOfChangesAndTheCursor)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  t.cursor_reports.clear();
  key(FL_Down);
  EXPECT_EQ(t.updates, 0);
  ASSERT_EQ(t.cursor_reports.size(), 1u);
  EXPECT_EQ(t.cursor_reports.back(), (rc_pair{1, 0}));
  type("x");
  EXPECT_EQ(t.updates, 0);
  key(FL_Enter, 0, "\r");
  EXPECT_EQ(t.updates, 1);
  EXPECT_FALSE(t.data_changed());
  EXPECT_EQ(t.cursor_reports.back(), (rc_pair{1, 1}));

  // An edit that changes nothing tells nothing: left with Escape, or
  // committed as it was.
  type("y");
  key(FL_Escape, 0, "\033");
  key(FL_F + 2);
  key(FL_Enter, 0, "\r");
  EXPECT_EQ(t.updates, 1);
  EXPECT_EQ(t.edited.size(), 1u);
}

// A grid narrower than its columns once left the cursor's cell half off its
// window: FLTK scrolls a cell it moves to at the view's edge to the view's
// left or top, a page at a time, and not at all when the view begins inside
// that cell, so Tab onto a new row left the first column half shown. Every
// move ends with the cell whole, the grid scrolled no further than that.
TEST_F(Table_keys, EveryMoveShowsTheCursorsCellWholeScrollingNoFurther)
{
  using test_support::cells_area;
  int const rows_high = 2 + look_and_feel.row_height + 8 * look_and_feel.row_height + Fl::scrollbar_size();
  // Narrow enough for the text column to be at its least.
  auto& t = make_table(Expanding_input_table::expanding_input, 30, 10, 10, 150, rows_high);
  show_table();
  int columns = 0;
  for (int c = 0; c < 4; ++c) columns += t.col_width(c);
  int const beside_cells = t.w() - (cells_area(t).right - cells_area(t).left);
  for (int const overflow : {10, 150}) {
    SCOPED_TRACE(overflow);
    // The columns wider than the view by the overflow: by less than the
    // first column, then by more.
    t.resize(t.x(), t.y(), beside_cells + columns - overflow, t.h());
    pump();
    ASSERT_TRUE(test_support::scrolls_sideways(t));
    ASSERT_EQ(cells_area(t).right - cells_area(t).left, columns - overflow);
    // The move, then the cell whole and, where the view moved, the cell at
    // the edge it moved towards.
    auto const check = [&](char const* move, auto const& act, bool to_the_top = false) {
      SCOPED_TRACE(move);
      auto const before = t.cell_position_and_size(0, 0);
      act();
      pump();
      test_support::expect_cursor_whole(t);
      auto const after = t.cell_position_and_size(0, 0);
      auto const cell = t.cell_position_and_size(cursor());
      auto const now = cells_area(t);
      if (after.x < before.x) {
        EXPECT_EQ(cell.x + cell.w, now.right) << "scrolled further right than needed";
      }
      if (after.x > before.x) {
        EXPECT_EQ(cell.x, now.left) << "scrolled further left than needed";
      }
      if (after.y < before.y && !to_the_top) {
        EXPECT_EQ(cell.y + cell.h, now.bottom) << "scrolled further down than needed";
      }
      if (after.y > before.y) {
        EXPECT_EQ(cell.y, now.top) << "scrolled further up than needed";
      }
    };
    t.cursor_to(0, 0);
    for (int i = 0; i < 3; ++i) check("Right", [&] { key(FL_Right); });
    for (int i = 0; i < 3; ++i) check("Left", [&] { key(FL_Left); });
    check("End", [&] { key(FL_End); });
    check("Home", [&] { key(FL_Home); });
    for (int i = 0; i < 4; ++i) check("Tab", [&] { press_tab(window); });
    for (int i = 0; i < 4; ++i) check("Shift+Tab", [&] { press_tab(window, true); });
    for (int i = 0; i < 12; ++i) check("Down", [&] { key(FL_Down); });
    for (int i = 0; i < 12; ++i) check("Up", [&] { key(FL_Up); });
    check("Ctrl+End", [&] { key(FL_End, FL_COMMAND); });
    check("Ctrl+Home", [&] { key(FL_Home, FL_COMMAND); });
    check("cursor_to", [&] { t.cursor_to(5, 3); });
    check("Enter at the end of a row", [&] { key(FL_Enter, 0, "\r"); });
    check("Page Down", [&] { key(FL_Page_Down); }, true);
    EXPECT_EQ(t.row_position(), cursor().row) << "a page down starts the view";
    // Tab from the last cell onto a new row, with the view scrolled to it.
    t.cursor_to(t.rows() - 1, 3);
    check("Tab onto a new row", [&] { press_tab(window); });
    EXPECT_EQ(cursor(), (rc_pair{t.rows() - 1, 0}));
    check("Ctrl+A", [&] { key('a', FL_COMMAND); });
    check("Shift+Ctrl+Home", [&] { key(FL_Home, FL_COMMAND | FL_SHIFT); });
  }
}

class Table_mouse : public Table_test {};

// A click on a cell half in view shows it whole once the button is let go,
// under the pointer still.
TEST_F(Table_mouse, AClickedCellHalfInViewEndsWhole)
{
  // Six and a half rows in view.
  int const height = 2 + 7 * look_and_feel.row_height + look_and_feel.row_height / 2 + Fl::scrollbar_size();
  auto& t = make_table(Expanding_input_table::expanding_input, 30, 10, 10, 250, height);
  show_table();
  ASSERT_TRUE(test_support::scrolls_sideways(t));
  auto const area = test_support::cells_area(t);
  // The column that the view's right edge cuts, and the row its bottom cuts.
  rc_pair right_edge{1, 0};
  while (t.cell_position_and_size(right_edge).x + t.cell_position_and_size(right_edge).w <= area.right)
    ++right_edge.column;
  rc_pair bottom_edge{0, 0};
  while (t.cell_position_and_size(bottom_edge).y + t.cell_position_and_size(bottom_edge).h <= area.bottom)
    ++bottom_edge.row;
  for (auto const target : {right_edge, bottom_edge}) {
    SCOPED_TRACE(std::to_string(target.row) + ", " + std::to_string(target.column));
    t.cursor_to(0, 0);
    pump();
    auto const cell = t.cell_position_and_size(target);
    ASSERT_LT(cell.x, area.right);
    ASSERT_LT(cell.y, area.bottom);
    int const x = (cell.x + std::min(cell.x + cell.w, area.right)) / 2;
    int const y = (cell.y + std::min(cell.y + cell.h, area.bottom)) / 2;
    click_at(x, y);
    EXPECT_EQ(t.get_cursor_position(), target);
    test_support::expect_cursor_whole(t);
    auto const now = t.cell_position_and_size(target);
    EXPECT_TRUE(now.x <= x && x < now.x + now.w && now.y <= y && y < now.y + now.h) << "moved from under the pointer";
  }
}

TEST_F(Table_mouse, AClickMovesTheCursorAndCommitsAnEditElsewhere)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  click_cell(2, 1);
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{2, 1}));
  type("5");
  ASSERT_TRUE(t.editing());
  // A click on the cell being edited stays in its editor.
  click_cell(2, 1);
  EXPECT_TRUE(t.editing());
  click_cell(0, 0);
  EXPECT_FALSE(t.editing());
  EXPECT_EQ(stored(2, 1), "5,00");
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{0, 0}));
  EXPECT_EQ(Fl::focus(), &t);
}

TEST_F(Table_mouse, ADoubleClickEditsTheCellOrRunsTheTablesAction)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  click_cell(1, 0);
  click_cell(1, 0, FL_LEFT_MOUSE, 1);
  ASSERT_TRUE(t.editing());
  EXPECT_EQ(u8string_to_string(t.get_current_input_field()->get_value()), "tekst 1");
  t.end_editing(true);

  int shown = 0;
  t.set_double_click_action([&] { ++shown; });
  click_cell(2, 0);
  click_cell(2, 0, FL_LEFT_MOUSE, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(t.editing());
}

TEST_F(Table_mouse, RowTablesSelectWholeRows)
{
  make_table(Expanding_input_table::multi_row_select, 5);
  show_table();
  click_cell(1, 2);
  EXPECT_EQ(selection(), "rb 1, re 2, cb 0, ce 4, cr 1, cc 0, sr 1, sc 3");
  key(FL_Down, FL_SHIFT);
  key(FL_Down, FL_SHIFT);
  EXPECT_EQ(selection(), "rb 1, re 4, cb 0, ce 4, cr 1, cc 0, sr 3, sc 3");

  auto& single = make_table(Expanding_input_table::row_select, 5);
  show_table();
  click_cell(3, 1);
  key(FL_Up, FL_SHIFT);
  EXPECT_EQ(single.get_selected_area().rows(), 1);
  EXPECT_EQ(single.get_cursor_position().row, 2);
}

}  // namespace
