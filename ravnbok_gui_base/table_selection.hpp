// The selected rectangle of a table with its two corners: the anchor, where
// the selection began, and the cursor, which the keys move. It is computed
// from the four numbers FLTK keeps and clamped to the table, so a table
// without rows has an empty selection with the cursor reported at (0, 0).
#pragma once

#include <string>

#include "ravnbok_gui_base/index_range.hpp"
#include "ravnbok_gui_base/rc_pair.hpp"

namespace quorix {

class Table_selection {
public:
  Table_selection() = default;
  Table_selection(long row_begin, long row_end, long column_begin, long column_end, long current_row,
                  long current_column, long selected_row, long selected_column);

  // The selection spanned by the anchor (current) and the cursor (selected)
  // in a table of that size; indices outside the table are clamped.
  static Table_selection spanned(long anchor_row, long anchor_column, long cursor_row, long cursor_column, long rows,
                                 long columns);

  long rows() const { return row_end_ - row_begin_; }
  long columns() const { return column_end_ - column_begin_; }
  long size() const { return rows() * columns(); }
  bool empty() const { return size() == 0; }
  bool is_valid() const { return size() != 0; }
  long row_top() const { return row_begin_; }
  // row_begin for an empty range.
  long row_bottom() const { return row_end_ > row_begin_ ? row_end_ - 1 : row_begin_; }
  long col_left() const { return column_begin_; }
  long col_right() const { return column_end_ > column_begin_ ? column_end_ - 1 : column_begin_; }
  misc::Index_range row_range() const { return {row_begin_, row_end_}; }
  misc::Index_range column_range() const { return {column_begin_, column_end_}; }
  bool is_in_single_row() const { return rows() == 1; }
  bool is_in_single_column() const { return columns() == 1; }
  bool contains(long r, long c) const;
  // A data cell inside, or a row header of a selected row.
  bool contains(rc_pair p) const;

  long row_begin() const { return row_begin_; }
  long row_end() const { return row_end_; }
  long column_begin() const { return column_begin_; }
  long column_end() const { return column_end_; }
  long current_row() const { return current_row_; }
  long current_column() const { return current_column_; }
  long selected_row() const { return selected_row_; }
  long selected_column() const { return selected_column_; }

  // "rb 1, re 5, cb 1, ce 4, cr 4, cc 3, sr 1, sc 1", for log lines.
  std::string to_string() const;

  friend bool operator==(Table_selection const&, Table_selection const&) = default;

private:
  long row_begin_ = 0;
  long row_end_ = 0;
  long column_begin_ = 0;
  long column_end_ = 0;
  long current_row_ = 0;
  long current_column_ = 0;
  long selected_row_ = 0;
  long selected_column_ = 0;
};

}  // namespace quorix
