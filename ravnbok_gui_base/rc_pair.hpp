// A position in a table: a data cell, a row header or a column header, or
// no part of the table. Row and column are -1 where there is none.
#pragma once

namespace quorix {

struct rc_pair {
  enum Kind { no_part = 0, row_header = 1, column_header = 2, cell = 3 };

  long row = -1;
  long column = -1;
  int kind = cell;

  // The kind plays no part.
  friend bool operator==(rc_pair const& a, rc_pair const& b) { return a.row == b.row && a.column == b.column; }

  bool bad_position() const { return row < 0 || column < 0; }
  bool is_cell() const { return !bad_position() && kind == cell; }
  bool is_row_header() const { return !bad_position() && kind == row_header; }
  bool is_column_header() const { return !bad_position() && kind == column_header; }
};

}  // namespace quorix
