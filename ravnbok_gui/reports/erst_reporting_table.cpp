/*
 * Builds the report grid in a fixed order: columns, then rows, then widths, since the widths are
 * measured from the cells already in place.
 */
#include "ravnbok_gui/reports/erst_reporting_table.hpp"

#include <algorithm>

#include "ravnbok_gui/reports/report_grid.hpp"

namespace quorix {

ERST_reporting_table::ERST_reporting_table(int x, int y, int w, int h, ERST_records const& records)
    : General_display_table(x, y, w, h, static_cast<long>(erst_report_columns().size()), row_select)
{
  set_report_columns(*this, erst_report_columns(), true);
  show_report_rows(*this, erst_report_rows(records));
  show_names_whole();
  cursor_home();
}

void ERST_reporting_table::show_names_whole()
{
  auto const widest = [this](long column) {
    // Starting from the present width means that the column is widened for long names but not
    // narrowed for short ones.
    int width = get_column_layout(column).input_field_width_pixels;
    for (long row : all_rows()) width = std::max(width, cell_width_for(get_canonical(row, column, true)));
    return width;
  };
  set_column_width(erst_name_column, widest(erst_name_column));
  set_least_width(account_name_column, widest(account_name_column));
}

ERST_reporting_table::~ERST_reporting_table() = default;

}  // namespace quorix
