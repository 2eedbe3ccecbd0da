/*
 * Maps FLTK keys to table actions and works out cursor moves from plain numbers, keeping no state.
 * A key is tried as a Cmd shortcut first and then by itself; the Tab and page functions turn a
 * position and the table's size or view into a target for the caller to carry out.
 */
#include "ravnbok_gui_base/table_key_rules.hpp"

#include <algorithm>

#include <FL/Enumerations.H>

namespace quorix {
namespace {

// The keys that change rows give other unless the table is expandable, and other sends the key on
// to the plain key table.
Table_key command_key(int key, Table_key_flags flags)
{
  switch (key) {
  case 'a':
    return Table_key::select_all;
  case 'c':
    return Table_key::copy_selection;
  case 'k':
    return Table_key::copy_all;
  case 'p':
    return Table_key::print;
  case 'f':
    return flags.expandable ? Table_key::delete_rows : Table_key::other;
  case 'i':
    return flags.expandable ? Table_key::insert_row : Table_key::other;
  case 'x':
    return flags.expandable ? Table_key::cut : Table_key::other;
  case 'v':
    return flags.expandable ? Table_key::paste : Table_key::other;
  case FL_Home:
    return Table_key::cursor_home;
  case FL_End:
    return Table_key::cursor_end;
  default:
    return Table_key::other;
  }
}

}  // namespace

Table_key classify_table_key(int key, int state, Table_key_flags flags)
{
  // Tested before Cmd, so Cmd+Alt+C is ignored rather than copied.
  if (state & FL_ALT) return Table_key::ignored;
  bool const shift = state & FL_SHIFT;
  if (state & FL_COMMAND) {
    auto const action = command_key(key, flags);
    // Shift changes the meaning of Home and End only; Cmd+Shift+C still copies.
    if (shift && action == Table_key::cursor_home) return Table_key::select_to_home;
    if (shift && action == Table_key::cursor_end) return Table_key::select_to_end;
    // An unclaimed Cmd key falls through to the plain keys, so Cmd+Up acts as Up.
    if (action != Table_key::other) return action;
  }
  switch (key) {
  case FL_Tab:
    return flags.tab_navigation ? Table_key::tab : Table_key::leave_by_tab;
  case FL_Enter:
  case FL_KP_Enter:
    return flags.expandable || flags.editable ? Table_key::enter : Table_key::other;
  case FL_Escape:
    return Table_key::escape;
  case FL_Home:
  case FL_End:
    return Table_key::home_or_end;
  case FL_Up:
    return Table_key::up;
  case FL_Down:
    return Table_key::down;
  case FL_Left:
    return Table_key::left;
  case FL_Right:
    return Table_key::right;
  case FL_Page_Up:
    return Table_key::page_up;
  case FL_Page_Down:
    return Table_key::page_down;
  case FL_F + 2:
    return Table_key::f2;
  case FL_Menu:
    return Table_key::context_menu;
  case FL_F + 10:
    return shift ? Table_key::context_menu : Table_key::other;
  case FL_Delete:
    return Table_key::clear_cells;
  default:
    return Table_key::other;
  }
}

Tab_answer tab_move(long row, long column, long rows, long columns, bool shift, bool auto_append, bool row_selection)
{
  // Kept at 0 for a table without rows, so that no answer names row -1.
  long const last_row = std::max(rows - 1, 0L);
  // By whole rows, Shift+Tab on row 0 wraps to the last row, and Tab on the last row goes home
  // even with auto_append.
  if (row_selection) {
    if (shift) return {Tab_move::start_of_row, row > 0 ? row - 1 : last_row};
    if (row >= last_row) return {Tab_move::home};
    return {Tab_move::start_of_row, row + 1};
  }
  // With 3 rows and 4 columns, Tab from (1, 3) starts row 2, while from (2, 3) it appends a row or
  // goes home.
  if (!shift && column >= columns - 1) {
    if (row < last_row) return {Tab_move::start_of_next_row};
    return {auto_append ? Tab_move::append_row : Tab_move::home};
  }
  if (shift && column == 0 && row > 0) return {Tab_move::end_of_previous_row};
  return {shift ? Tab_move::previous_cell : Tab_move::next_cell};
}

// A cursor out of view first comes to the nearest edge of the view. Otherwise, with rows 10 to 29
// in view, the step is 18: Page Down from 29 gives 47, and Page Up from 12 stops at 0.
long page_target(long r, long top, long bottom, bool down)
{
  if (r < top) return top;
  if (r > bottom) return bottom;
  long const page = bottom - top - 1;
  return down ? r + page : std::max(r - page, 0L);
}

}  // namespace quorix
