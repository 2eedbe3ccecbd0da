/*
 * Turns the plain column descriptions into column settings of the grid, in list order from column
 * 0; the null pointer means a column without an editor, and any alignment but right or centre
 * falls to left.
 */
#include "ravnbok_gui/table_columns.hpp"

#include <FL/Enumerations.H>

#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {
namespace {

unsigned fltk_alignment(Column_alignment alignment)
{
  switch (alignment) {
  case Column_alignment::right: return FL_ALIGN_RIGHT;
  case Column_alignment::centre: return FL_ALIGN_CENTER;
  default: return FL_ALIGN_LEFT;
  }
}

}  // namespace

void set_columns(Expanding_input_table& table, std::vector<Column_format> const& formats)
{
  long column = 0;
  for (auto const& format : formats)
    table.set_column_data(column++, format.heading_top, format.heading_bottom, fltk_alignment(format.alignment),
                          format.width, nullptr, 0);
}

}  // namespace quorix
