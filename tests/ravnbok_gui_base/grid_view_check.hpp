// Where a grid shows its cells, read from its geometry as a user sees it:
// whether a cell lies wholly on the window.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>

#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace test_support {

// Inside the grid's frame, beside the row numbers and below the headings,
// clear of its scroll bars.
struct Cells_area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

inline Fl_Scrollbar* shown_scrollbar(quorix::Expanding_input_table& table, bool sideways)
{
  auto& group = static_cast<Fl_Group&>(table);
  for (int i = 0; i < group.Fl_Group::children(); ++i)
    if (auto* const bar = dynamic_cast<Fl_Scrollbar*>(group.Fl_Group::child(i));
        bar && bar->visible() && (bar->type() == FL_HORIZONTAL) == sideways)
      return bar;
  return nullptr;
}

inline bool scrolls_sideways(quorix::Expanding_input_table& table) { return shown_scrollbar(table, true) != nullptr; }

inline Cells_area cells_area(quorix::Expanding_input_table& table)
{
  int const box_right = Fl::box_dw(table.box()) - Fl::box_dx(table.box());
  int const box_bottom = Fl::box_dh(table.box()) - Fl::box_dy(table.box());
  Cells_area area{table.x() + Fl::box_dx(table.box()), table.y() + Fl::box_dy(table.box()),
                  table.x() + table.w() - box_right, table.y() + table.h() - box_bottom};
  if (table.row_header()) area.left += table.row_header_width();
  if (table.col_header()) area.top += table.col_header_height();
  if (auto const* const bar = shown_scrollbar(table, true)) area.bottom -= bar->h();
  if (auto const* const bar = shown_scrollbar(table, false)) area.right -= bar->w();
  return area;
}

// The cell, or a column's heading, wholly on the window.
inline void expect_whole_in_view(quorix::Expanding_input_table& table, quorix::rc_pair where)
{
  auto const area = cells_area(table);
  auto const cell = table.cell_position_and_size(where);
  int const top = where.is_column_header() ? area.top - table.col_header_height() : area.top;
  EXPECT_TRUE(cell.w > 0 && cell.x >= area.left && cell.x + cell.w <= area.right && cell.y >= top &&
              cell.y + cell.h <= area.bottom)
      << (where.is_column_header() ? "heading of column " : "cell " + std::to_string(where.row) + ", ")
      << where.column << " at " << cell.x << ".." << cell.x + cell.w << ", " << cell.y << ".." << cell.y + cell.h
      << " in " << area.left << ".." << area.right << ", " << top << ".." << area.bottom;
}

// The cursor's cell and its column's heading.
inline void expect_cursor_whole(quorix::Expanding_input_table& table)
{
  auto const cursor = table.get_cursor_position();
  SCOPED_TRACE("cursor " + std::to_string(cursor.row) + ", " + std::to_string(cursor.column));
  expect_whole_in_view(table, cursor);
  expect_whole_in_view(table, {0, cursor.column, quorix::rc_pair::column_header});
}

}  // namespace test_support
