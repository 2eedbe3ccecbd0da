#include "ravnbok_gui/reports/erst_reporting_table.hpp"

#include "ravnbok_gui/reports/report_grid.hpp"

namespace quorix {

ERST_reporting_table::ERST_reporting_table(int x, int y, int w, int h, ERST_records const& records)
    : General_display_table(x, y, w, h, static_cast<long>(erst_report_columns().size()), row_select)
{
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  double_height_header();
  set_report_columns(*this, erst_report_columns());
  show_report_rows(*this, erst_report_rows(records));
  fit_columns();
  cursor_home();
}

ERST_reporting_table::~ERST_reporting_table() = default;

}  // namespace quorix
