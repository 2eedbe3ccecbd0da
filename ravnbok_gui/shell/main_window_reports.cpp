// The main window's report views: account sheets, result and balance.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_report_actions() {}

}  // namespace quorix
