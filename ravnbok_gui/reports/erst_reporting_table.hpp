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

private:
  static constexpr long erst_name_column = 1;
  static constexpr long account_name_column = 3;

  // The ERST lines' names and the accounts' names whole, however long: the
  // accounts' column takes the spare width, and the grid scrolls sideways
  // when there is none.
  void show_names_whole();
};

}  // namespace quorix
