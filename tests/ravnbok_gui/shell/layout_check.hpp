// A form's geometry judged the way a reader would: every shown widget lies
// inside its group, no two shown widgets of one group overlap, and every
// label fits its box at the font it is drawn in, so nothing is clipped.
#pragma once

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Table.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace shell_test {

inline std::string describe(Fl_Widget const& w)
{
  std::ostringstream out;
  if (w.label())
    out << std::quoted(w.label());
  else
    out << "(unlabelled)";
  out << " at " << w.x() << "," << w.y() << " " << w.w() << "x" << w.h();
  return out.str();
}

// The room a widget's label has inside its box; check and radio buttons
// give part of theirs to the mark.
inline int label_room(Fl_Widget const& w)
{
  bool const has_mark = dynamic_cast<Fl_Check_Button const*>(&w) || dynamic_cast<Fl_Round_Button const*>(&w);
  return has_mark ? w.w() - w.h() : w.w();
}

inline bool overlap(Fl_Widget const& a, Fl_Widget const& b)
{
  return a.x() < b.x() + b.w() && b.x() < a.x() + a.w() && a.y() < b.y() + b.h() && b.y() < a.y() + a.h();
}

inline void expect_laid_out(Fl_Group& group)
{
  // A window's children are in its own coordinates.
  int const left = group.as_window() ? 0 : group.x();
  int const top = group.as_window() ? 0 : group.y();
  for (int i = 0; i < group.children(); ++i) {
    auto& child = *group.child(i);
    if (!child.visible() || child.w() == 0 || child.h() == 0) continue;
    EXPECT_TRUE(child.x() >= left && child.y() >= top && child.x() + child.w() <= left + group.w() &&
                child.y() + child.h() <= top + group.h())
        << describe(child) << " outside its group " << describe(group);
    for (int j = i + 1; j < group.children(); ++j) {
      auto const& other = *group.child(j);
      if (!other.visible() || other.w() == 0 || other.h() == 0) continue;
      EXPECT_FALSE(overlap(child, other)) << describe(child) << " overlaps " << describe(other);
    }
    bool const label_inside = (child.align() & FL_ALIGN_INSIDE) ||
                              !(child.align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM));
    if (child.label() && *child.label() && label_inside) {
      fl_font(child.labelfont(), child.labelsize());
      int w = 0, h = 0;
      fl_measure(child.label(), w, h, 0);
      EXPECT_LE(w, label_room(child)) << describe(child) << " clips its label";
      EXPECT_LE(h, child.h()) << describe(child) << " clips its label";
    }
    // A field, a grid and a text display are each one box; their own parts
    // (editors, scroll bars) are their business.
    if (auto* const inner = child.as_group(); inner && !dynamic_cast<quorix::generic_input_field*>(inner) &&
                                              !dynamic_cast<Fl_Table*>(inner) && !dynamic_cast<Fl_Text_Display*>(inner))
      expect_laid_out(*inner);
  }
}

// A dialogue opens over the main window and must fit inside it: the
// company's invoice data once came out wider than the screen at the
// largest zoom.
inline void expect_inside_main_window(Fl_Window const& dialogue)
{
  EXPECT_LE(dialogue.w(), quorix::look_and_feel.panel_width) << describe(dialogue) << " wider than the main window";
  EXPECT_LE(dialogue.h(), quorix::look_and_feel.panel_height + quorix::look_and_feel.menu_bar_height)
      << describe(dialogue) << " higher than the main window";
}

// A grid judged the same way: every heading line fits its column as the
// grid draws it, 2 pixels inside the header on either side, and the text
// of every cell inside the cell's margins.
inline void expect_cells_whole(quorix::Expanding_input_table& table)
{
  quorix::look_and_feel.font_select();
  auto const width = [](std::u8string const& text) {
    return fl_width(reinterpret_cast<char const*>(text.c_str()), static_cast<int>(text.size()));
  };
  int const margin = quorix::Expanding_input_table::cell_text_margin();
  for (long c = 0; c < table.cols(); ++c) {
    int const column = static_cast<int>(c);
    auto const& layout = table.get_column_layout(c);
    for (auto const& line : {layout.heading_top, layout.heading_bottom})
      EXPECT_LE(width(line), table.col_width(column) - 4)
          << "heading \"" << reinterpret_cast<char const*>(line.c_str()) << "\" clipped";
    for (long r = 0; r < table.rows(); ++r) {
      auto const text = table.get_display_data(r, c, true).friendly;
      EXPECT_LE(width(text), table.col_width(column) - 2 * margin)
          << "row " << r << ", column " << c << ": \"" << reinterpret_cast<char const*>(text.c_str()) << "\" clipped";
    }
  }
}

// The columns' width beside the room the grid has for them, beside the
// rows' scrollbar when they need one.
struct Grid_widths {
  int columns = 0;
  int room = 0;
};

inline Grid_widths grid_widths(quorix::Expanding_input_table& table)
{
  Grid_widths widths{table.row_header() ? table.row_header_width() : 0, 0};
  for (long c = 0; c < table.cols(); ++c) widths.columns += table.col_width(static_cast<int>(c));
  int rows_height = 0;
  for (long r = 0; r < table.rows(); ++r) rows_height += table.row_height(static_cast<int>(r));
  int const visible_height = table.h() - Fl::box_dh(table.box()) - (table.col_header() ? table.col_header_height() : 0);
  int const scrollbar = rows_height > visible_height ? Fl::scrollbar_size() : 0;
  widths.room = table.w() - scrollbar - Fl::box_dw(table.box());
  return widths;
}

// Every cell whole, and the columns fit the grid, so none lies beyond the
// window's edge.
inline void expect_cells_fit(quorix::Expanding_input_table& table)
{
  expect_cells_whole(table);
  auto const widths = grid_widths(table);
  EXPECT_LE(widths.columns, widths.room) << "the columns are wider than the grid";
}

// A grid judged by how its columns share its width: every heading whole,
// the columns that do not stretch (numbers, dates, accounts, amounts) whole
// and on the window, the grid not scrolling sideways; a stretching column
// (texts, names, stamps) cuts a text only where it is as wide as every
// other that cuts, no whole one is wider than that unless its heading needs
// it, and together they fill the grid.
inline void expect_columns_shared(quorix::Expanding_input_table& table)
{
  quorix::look_and_feel.font_select();
  auto const width = [](std::u8string const& text) {
    return fl_width(reinterpret_cast<char const*>(text.c_str()), static_cast<int>(text.size()));
  };
  int const margins = 2 * quorix::Expanding_input_table::cell_text_margin();
  auto const grid = grid_widths(table);
  EXPECT_LE(grid.columns, grid.room) << "the grid scrolls sideways";
  int cut_width = -1;
  struct Whole {
    long column;
    double heading;
  };
  std::vector<Whole> whole;
  int stretching = 0;
  for (long c = 0; c < table.cols(); ++c) {
    SCOPED_TRACE(c);
    int const column = table.col_width(static_cast<int>(c));
    auto const& layout = table.get_column_layout(c);
    double heading = 0;
    for (auto const& line : {layout.heading_top, layout.heading_bottom}) {
      EXPECT_LE(width(line), column - 4) << "heading \"" << reinterpret_cast<char const*>(line.c_str()) << "\" clipped";
      heading = std::max(heading, width(line) + margins + 1);
    }
    double widest = 0;
    for (long r = 0; r < table.rows(); ++r) widest = std::max(widest, width(table.get_display_data(r, c, true).friendly));
    if (!table.is_auto_fit(c)) {
      EXPECT_LE(widest, column - margins) << "a column that does not stretch cuts its text";
      continue;
    }
    ++stretching;
    if (widest <= column - margins) {
      whole.push_back({c, heading});
    } else if (cut_width < 0) {
      cut_width = column;
    } else {
      EXPECT_EQ(column, cut_width) << "stretching columns that cut are not alike";
    }
  }
  if (cut_width < 0) return;
  for (auto const& [c, heading] : whole)
    EXPECT_LE(table.col_width(static_cast<int>(c)), std::max<double>(cut_width, heading))
        << "column " << c << " is wider than its texts need while another cuts";
  EXPECT_GE(grid.columns, grid.room - stretching) << "the stretching columns leave room unused while one cuts";
}

// The width a column needs for its heading and every text of it whole, as
// the grid sizes columns: never below FLTK's least column width.
inline int column_need(quorix::Expanding_input_table& table, long c)
{
  quorix::look_and_feel.font_select();
  auto const width = [](std::u8string const& text) {
    return fl_width(reinterpret_cast<char const*>(text.c_str()), static_cast<int>(text.size()));
  };
  auto const& layout = table.get_column_layout(c);
  double widest = std::max(width(layout.heading_top), width(layout.heading_bottom));
  for (long r = 0; r < table.rows(); ++r) widest = std::max(widest, width(table.get_display_data(r, c, true).friendly));
  return std::max(table.col_resize_min(),
                  static_cast<int>(widest) + 2 * quorix::Expanding_input_table::cell_text_margin() + 1);
}

// As expect_columns_shared, and shared by need, not in equal parts: where
// every column can have what it needs, no stretching column cuts its text;
// where not, every stretching column that shows its texts whole is no wider
// than they or its heading need, and gives the rest to those that cut.
inline void expect_columns_shared_by_need(quorix::Expanding_input_table& table)
{
  expect_columns_shared(table);
  auto const grid = grid_widths(table);
  int needed = grid.columns;
  for (long c = 0; c < table.cols(); ++c)
    if (table.is_auto_fit(c)) needed += column_need(table, c) - table.col_width(static_cast<int>(c));
  bool const room_for_all = needed <= grid.room;
  for (long c = 0; c < table.cols(); ++c) {
    if (!table.is_auto_fit(c)) continue;
    SCOPED_TRACE(c);
    // One pixel either way: the grid measures a text a character at a
    // time, fl_width the whole of it.
    int const need = column_need(table, c);
    int const width = table.col_width(static_cast<int>(c));
    if (room_for_all) {
      EXPECT_GE(width + 1, need) << "a stretching column cuts its text where every one could show it whole";
    } else if (width + 1 >= need) {
      EXPECT_LE(width, need + 1) << "a stretching column wider than its texts need while another cuts";
    }
  }
}

// Columns wider than the grid are scrolled to, not cut at its edge: the
// grid shows its horizontal scroll bar, and with the bar pulled to its end,
// as a user pulls it, the last column ends inside the bar's width, which is
// the cells'.
inline void expect_last_column_reachable(quorix::Expanding_input_table& table)
{
  auto const widths = grid_widths(table);
  if (widths.columns <= widths.room) return;
  Fl_Scrollbar* sideways = nullptr;
  auto& group = static_cast<Fl_Group&>(table);
  for (int i = 0; i < group.Fl_Group::children(); ++i)
    if (auto* const bar = dynamic_cast<Fl_Scrollbar*>(group.Fl_Group::child(i));
        bar && bar->type() == FL_HORIZONTAL && bar->visible())
      sideways = bar;
  ASSERT_NE(sideways, nullptr) << "columns of " << widths.columns << " pixels in " << widths.room
                               << " and no scroll bar to reach them";
  sideways->value(sideways->maximum());
  sideways->do_callback();
  long const last = table.cols() - 1;
  auto const heading = table.cell_position_and_size(quorix::rc_pair{0, last, quorix::rc_pair::column_header});
  EXPECT_GT(heading.w, 0) << "the last column is not shown";
  EXPECT_LE(heading.x + heading.w, sideways->x() + sideways->w()) << "the last column is cut";
  table.col_position(0);
}

}  // namespace shell_test
