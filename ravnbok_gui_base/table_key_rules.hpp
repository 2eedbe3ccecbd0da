// What a key does in a table, decided without a widget: the key table of
// the grid, where Tab goes at the edges of a row, and how far the page keys
// move the cursor. The table widget carries out the answers.
#pragma once

namespace quorix {

enum class Table_key {
  ignored,          // Alt held: the table leaves the key alone
  select_all,       // Cmd+A
  copy_selection,   // Cmd+C
  copy_all,         // Cmd+K
  print,            // Cmd+P
  delete_rows,      // Cmd+F
  insert_row,       // Cmd+I
  cut,              // Cmd+X
  paste,            // Cmd+V
  tab,              // Tab moving by cell
  leave_by_tab,     // Tab moving the focus on
  enter,
  escape,
  cursor_home,      // Cmd+Home
  cursor_end,       // Cmd+End
  select_to_home,   // Cmd+Shift+Home
  select_to_end,    // Cmd+Shift+End
  home_or_end,      // within the row
  up,
  down,
  left,
  right,
  page_up,
  page_down,
  f2,
  context_menu,     // the Menu key and Shift+F10
  clear_cells,      // the Delete key
  other             // typed text, then FLTK and the window
};

struct Table_key_flags {
  bool expandable = false;
  bool editable = false;
  bool tab_navigation = false;
};

// FLTK key codes and event state: letters are the lower-case codes, Cmd is
// FL_COMMAND.
Table_key classify_table_key(int key, int state, Table_key_flags flags);

enum class Tab_move {
  append_row,         // a new last row, the cursor on its first cell
  home,               // the first cell of the table
  start_of_next_row,
  end_of_previous_row,
  next_cell,          // one cell on, when there is one
  previous_cell,
  start_of_row        // of the row given in the answer
};

struct Tab_answer {
  Tab_move move;
  long row = 0;
};

// Where Tab (or Shift+Tab) goes from (row, column) in a table that moves by
// cell.
Tab_answer tab_move(long row, long column, long rows, long columns, bool shift, bool auto_append,
                    bool row_selection);

// The cursor row after Page Down (down) or Page Up from row r, with top and
// bottom the first and last rows in view. It may lie past the last row; the
// cursor is clamped to the table.
long page_target(long r, long top, long bottom, bool down);

}  // namespace quorix
