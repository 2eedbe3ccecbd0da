#include "ravnbok_gui/reports/report_grid.hpp"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {
namespace {

unsigned fltk_alignment(Column_alignment alignment)
{
  switch (alignment) {
  case Column_alignment::left:
    return FL_ALIGN_LEFT;
  case Column_alignment::centre:
    return FL_ALIGN_CENTER;
  case Column_alignment::right:
    return FL_ALIGN_RIGHT;
  }
  return FL_ALIGN_LEFT;
}

}  // namespace

void set_report_columns(Expanding_input_table& table, std::vector<Column_spec> const& specs, bool row_numbers)
{
  table.row_header(row_numbers ? 1 : 0);
  table.col_header(1);
  table.row_resize(0);
  table.col_resize(1);
  table.col_resize_min(20);
  table.double_height_header();
  long column = 0;
  for (auto const& spec : specs)
    table.set_column_data(column++, spec.heading_top, spec.heading_bottom, fltk_alignment(spec.alignment), spec.width,
                          nullptr, 0);
}

void discard_report_grid(Fl_Group& owner, Expanding_input_table* grid)
{
  owner.remove(grid);
  Fl::delete_widget(grid);
}

void show_report_rows(Expanding_input_table& table, std::vector<Table_row> const& rows)
{
  table.clear_table_rows();
  table.reserve_rows(static_cast<long>(rows.size()));
  for (auto const& row : rows) table.append_row(row);
  table.show_appended_rows();
}

}  // namespace quorix
