#include "ravnbok_gui/reports/erst_reporting_table.hpp"

#include "ravnbok_gui/reports/report_grid.hpp"

namespace quorix {

ERST_reporting_table::ERST_reporting_table(int x, int y, int w, int h, ERST_records const& records)
    : General_display_table(x, y, w, h, static_cast<long>(erst_report_columns().size()), row_select)
{
  set_report_columns(*this, erst_report_columns(), true);
  show_report_rows(*this, erst_report_rows(records));
  fit_columns();
  cursor_home();
}

ERST_reporting_table::~ERST_reporting_table() = default;

}  // namespace quorix
