/*
 * Turns an anchor and a cursor into a rectangle inside the table and answers which cells it
 * covers. spanned orders and clamps the two corners, then checks the result before handing it out;
 * the constructor stores its numbers unchecked.
 */
#include "ravnbok_gui_base/table_selection.hpp"

#include <algorithm>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"

namespace quorix {
namespace {

// Half-open: end is one past the last index, so begin == end means empty.
struct Span {
  long begin;
  long end;
};

// The indices from lo to hi inside a count of n.
Span clamped_span(long lo, long hi, long n)
{
  long const begin = (lo < 0 || n == 0) ? 0 : std::min(lo, n - 1);
  long const end = hi < begin ? begin : (hi < n ? hi + 1 : n);
  return {begin, end};
}

// Falls back to 0, not to the nearest index: in 5 rows a cursor at row 7 is reported at 0, though
// the span is clamped to row 4.
long inside_or_zero(long i, long n) { return 0 <= i && i < n ? i : 0; }

}  // namespace

Table_selection::Table_selection(long row_begin, long row_end, long column_begin, long column_end, long current_row,
                                 long current_column, long selected_row, long selected_column)
    : row_begin_(row_begin),
      row_end_(row_end),
      column_begin_(column_begin),
      column_end_(column_end),
      current_row_(current_row),
      current_column_(current_column),
      selected_row_(selected_row),
      selected_column_(selected_column)
{
}

// The cursor may lie on either side of the anchor, so each axis is sorted first. Anchor (4, 3) and
// cursor (1, 1) in a table large enough give rows 1 to 5 and columns 1 to 4, ends excluded, while
// the current and selected cells keep which corner was which.
Table_selection Table_selection::spanned(long ar, long ac, long sr, long sc, long rows, long columns)
{
  auto const r = clamped_span(std::min(ar, sr), std::max(ar, sr), rows);
  auto const c = clamped_span(std::min(ac, sc), std::max(ac, sc), columns);
  Table_selection const s(r.begin, r.end, c.begin, c.end, inside_or_zero(ar, rows), inside_or_zero(ac, columns),
                          inside_or_zero(sr, rows), inside_or_zero(sc, columns));
  constexpr auto where = "internal_get_selection";
  oops::postcondition(0 <= s.row_begin_ && s.row_begin_ <= s.row_end_ && s.row_end_ <= rows, where,
                      "0 <= row_begin && row_begin <= row_end && row_end <= rows()");
  oops::postcondition(0 <= s.column_begin_ && s.column_begin_ <= s.column_end_ && s.column_end_ <= columns, where,
                      "0 <= column_begin && column_begin <= column_end && column_end <= columns()");
  // Zero is allowed by itself because a table without rows has no row 0, yet its corners are
  // reported there.
  oops::postcondition(0 <= s.current_row_ && (0 == s.current_row_ || s.current_row_ < rows), where,
                      "0 <= cr && (0 == cr || cr < rows())");
  oops::postcondition(0 <= s.current_column_ && (0 == s.current_column_ || s.current_column_ < columns), where,
                      "0 <= cc && (0 == cc || cc < columns())");
  oops::postcondition(0 <= s.selected_row_ && (0 == s.selected_row_ || s.selected_row_ < rows), where,
                      "0 <= sr && (0 == sr || sr < rows())");
  oops::postcondition(0 <= s.selected_column_ && (0 == s.selected_column_ || s.selected_column_ < columns), where,
                      "0 <= sc && (0 == sc || sc < columns())");
  return s;
}

bool Table_selection::contains(long r, long c) const
{
  return row_top() <= r && r <= row_bottom() && col_left() <= c && c <= col_right();
}

bool Table_selection::contains(rc_pair p) const
{
  if (p.is_cell()) return contains(p.row, p.column);
  // A row header counts when its row is selected, whatever the columns; positions that are neither
  // cell nor row header are outside.
  return p.is_row_header() && row_top() <= p.row && p.row <= row_bottom();
}

std::string Table_selection::to_string() const
{
  return composer() << "rb " << row_begin_ << ", re " << row_end_ << ", cb " << column_begin_ << ", ce "
                    << column_end_ << ", cr " << current_row_ << ", cc " << current_column_ << ", sr "
                    << selected_row_ << ", sc " << selected_column_;
}

}  // namespace quorix
