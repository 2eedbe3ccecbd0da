// The main window's chart of accounts view.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_chart_actions() {}

}  // namespace quorix
