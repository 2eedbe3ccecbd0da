// The read-only grid of the ERST report: for each ERST line in number
// order, a row per book account added to it, then the line's own row with
// its balance and its value in whole kroner.
#pragma once

#include "ravnbok_gui/reports/erst_report_model.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class ERST_reporting_table : public General_display_table {
public:
  ERST_reporting_table(int x, int y, int w, int h, ERST_records const& records);
  ~ERST_reporting_table() override;
};

}  // namespace quorix
