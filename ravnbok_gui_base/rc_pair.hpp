// A position in a table: a data cell, a row header or a column header, or
// no part of the table. Row and column are -1 where there is none.
#pragma once

namespace quorix {

struct rc_pair {
  enum Kind { no_part = 0, row_header = 1, column_header = 2, cell = 3 };

  // The bits of FLTK's table context (Fl_Table::TableContext) that tell
  // where a position lies; the table checks that they agree with FLTK's.
  enum Context_bit { context_row_header = 0x04, context_column_header = 0x08, context_cell = 0x10 };

  long row = -1;
  long column = -1;
  int kind = cell;

  // A negative row or column becomes -1. Row headers win over column
  // headers, and a cell needs both indices.
  static rc_pair make(long r, long c, int context)
  {
    rc_pair p{r < 0 ? -1 : r, c < 0 ? -1 : c, no_part};
    if (context & context_row_header)
      p.kind = row_header;
    else if (context & context_column_header)
      p.kind = column_header;
    else if ((context & context_cell) && r >= 0 && c >= 0)
      p.kind = cell;
    return p;
  }

  // The kind plays no part.
  friend bool operator==(rc_pair const& a, rc_pair const& b) { return a.row == b.row && a.column == b.column; }

  bool bad_position() const { return row < 0 || column < 0; }
  bool is_cell() const { return !bad_position() && kind == cell; }
  bool is_row_header() const { return !bad_position() && kind == row_header; }
  bool is_column_header() const { return !bad_position() && kind == column_header; }
};

}  // namespace quorix
