#include "ravnbok_gui_base/table_key_rules.hpp"

#include <gtest/gtest.h>
#include <FL/Enumerations.H>

using namespace quorix;

namespace {

constexpr Table_key_flags expanding{true, true, true};
constexpr Table_key_flags fixed{false, true, true};
constexpr Table_key_flags display{false, false, false};

TEST(Table_key_rules, ClassifyTheKeyTable)
{
  struct Case {
    char const* name;
    int key;
    int state;
    Table_key_flags flags;
    Table_key expected;
  };
  Case const cases[] = {
      {"Alt+A", 'a', FL_ALT, expanding, Table_key::ignored},
      {"Alt+Down", FL_Down, FL_ALT, expanding, Table_key::ignored},
      {"Cmd+A", 'a', FL_COMMAND, display, Table_key::select_all},
      {"Cmd+Shift+A", 'a', FL_COMMAND | FL_SHIFT, display, Table_key::select_all},
      {"Cmd+C", 'c', FL_COMMAND, display, Table_key::copy_selection},
      {"Cmd+K", 'k', FL_COMMAND, display, Table_key::copy_all},
      {"Cmd+P", 'p', FL_COMMAND, display, Table_key::print},
      {"Cmd+F", 'f', FL_COMMAND, expanding, Table_key::delete_rows},
      {"Cmd+I", 'i', FL_COMMAND, expanding, Table_key::insert_row},
      {"Cmd+X", 'x', FL_COMMAND, expanding, Table_key::cut},
      {"Cmd+V", 'v', FL_COMMAND, expanding, Table_key::paste},
      {"Cmd+V fixed", 'v', FL_COMMAND, fixed, Table_key::other},
      {"Cmd+F display", 'f', FL_COMMAND, display, Table_key::other},
      {"Cmd+Z", 'z', FL_COMMAND, expanding, Table_key::other},
      {"Tab", FL_Tab, 0, expanding, Table_key::tab},
      {"Shift+Tab", FL_Tab, FL_SHIFT, fixed, Table_key::tab},
      {"Tab display", FL_Tab, 0, display, Table_key::leave_by_tab},
      {"Enter", FL_Enter, 0, fixed, Table_key::enter},
      {"keypad Enter", FL_KP_Enter, 0, expanding, Table_key::enter},
      {"Enter display", FL_Enter, 0, display, Table_key::other},
      {"Escape", FL_Escape, 0, display, Table_key::escape},
      {"Cmd+Home", FL_Home, FL_COMMAND, display, Table_key::cursor_home},
      {"Cmd+End", FL_End, FL_COMMAND, display, Table_key::cursor_end},
      {"Cmd+Shift+Home", FL_Home, FL_COMMAND | FL_SHIFT, display, Table_key::select_to_home},
      {"Cmd+Shift+End", FL_End, FL_COMMAND | FL_SHIFT, display, Table_key::select_to_end},
      {"Home", FL_Home, 0, display, Table_key::home_or_end},
      {"Shift+End", FL_End, FL_SHIFT, display, Table_key::home_or_end},
      {"Up", FL_Up, 0, display, Table_key::up},
      {"Down", FL_Down, 0, display, Table_key::down},
      {"Left", FL_Left, 0, display, Table_key::left},
      {"Right", FL_Right, 0, display, Table_key::right},
      {"Page Up", FL_Page_Up, 0, display, Table_key::page_up},
      {"Page Down", FL_Page_Down, 0, display, Table_key::page_down},
      {"F2", FL_F + 2, 0, display, Table_key::f2},
      {"Menu", FL_Menu, 0, display, Table_key::context_menu},
      {"Shift+F10", FL_F + 10, FL_SHIFT, display, Table_key::context_menu},
      {"F10", FL_F + 10, 0, display, Table_key::other},
      {"Delete", FL_Delete, 0, display, Table_key::clear_cells},
      {"7", '7', 0, expanding, Table_key::other},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_table_key(c.key, c.state, c.flags), c.expected);
  }
}

TEST(Table_key_rules, TabWrapsAtTheEdgesOfARow)
{
  struct Case {
    char const* name;
    long row, column;
    bool shift, auto_append, row_selection;
    Tab_move move;
    long target_row;
  };
  // A table of 3 rows and 4 columns.
  constexpr Case cases[] = {
      {"inside a row", 1, 1, false, true, false, Tab_move::next_cell, 0},
      {"end of a row", 1, 3, false, true, false, Tab_move::start_of_next_row, 0},
      {"end of the table, expanding", 2, 3, false, true, false, Tab_move::append_row, 0},
      {"end of the table, fixed", 2, 3, false, false, false, Tab_move::home, 0},
      {"back inside a row", 1, 2, true, true, false, Tab_move::previous_cell, 0},
      {"back from the start of a row", 1, 0, true, true, false, Tab_move::end_of_previous_row, 0},
      {"back from the first cell", 0, 0, true, true, false, Tab_move::previous_cell, 0},
      {"rows: on", 1, 3, false, false, true, Tab_move::start_of_row, 2},
      {"rows: from the last", 2, 3, false, false, true, Tab_move::home, 0},
      {"rows: back", 1, 0, true, false, true, Tab_move::start_of_row, 0},
      {"rows: back from the first", 0, 0, true, false, true, Tab_move::start_of_row, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const answer = tab_move(c.row, c.column, 3, 4, c.shift, c.auto_append, c.row_selection);
    EXPECT_EQ(answer.move, c.move);
    if (c.move == Tab_move::start_of_row) {
      EXPECT_EQ(answer.row, c.target_row);
    }
  }
}

TEST(Table_key_rules, PageKeysMoveByTheRowsInViewLessOne)
{
  // Rows 0 to 9 in view.
  EXPECT_EQ(page_target(0, 0, 9, true), 8);
  EXPECT_EQ(page_target(5, 0, 9, true), 13);
  EXPECT_EQ(page_target(9, 0, 9, false), 1);
  EXPECT_EQ(page_target(3, 0, 9, false), 0);
  // A cursor out of view goes to the nearer edge of the view first.
  EXPECT_EQ(page_target(2, 10, 19, true), 10);
  EXPECT_EQ(page_target(40, 10, 19, false), 19);
}

}  // namespace
