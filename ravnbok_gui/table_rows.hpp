// The content of a read-only grid as plain data, so that reports and lists
// are computed and tested without a display: the columns a grid is built
// with, and its rows of cells. A grid widget copies both into its printable
// table; its columns have no editor, so a cell's raw, canonical and friendly
// forms are all the one text.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ravnbok_gui_base/table_row_source.hpp"

namespace quorix {

enum class Column_alignment { left, centre, right };

struct Column_format {
  std::u8string heading_top;
  std::u8string heading_bottom;
  Column_alignment alignment = Column_alignment::left;
  // In characters of the table font; a negative width marks a column that
  // takes its share of the spare width.
  int width = 0;

  friend bool operator==(Column_format const&, Column_format const&) = default;
};

// False validity draws the cell in the error colours.
using Table_cell = Plain_text_cell;

using Table_row = std::vector<Table_cell>;

// Receives the rows of a long list one at a time, so that a grid stores
// them once, in its own cells; the row is valid only during the call.
using Row_sink = std::function<void(Table_row const&)>;

// Where a fill puts the cursor.
struct Cell_position {
  long row = 0;
  long column = 0;

  friend bool operator==(Cell_position const&, Cell_position const&) = default;
};

// Into the row's cell at the column; a column of -1 is not shown.
inline void put_text(Table_row& row, long column, std::u8string text)
{
  if (column >= 0) row[static_cast<std::size_t>(column)].text = std::move(text);
}

// The position when it lies inside a grid of that size, else home.
inline Cell_position inside_or_home(Cell_position position, long rows, long columns)
{
  if (0 <= position.row && position.row < rows && 0 <= position.column && position.column < columns) return position;
  return {};
}

}  // namespace quorix
