// The main window's report views: account sheets, result and balance.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_report_actions() {}

// Until the view is built: no menu entry reaches it.
void Ravnbok_main_window::show_account() {}
void Ravnbok_main_window::show_specific_account(Account_number) {}
void Ravnbok_main_window::show_balance() {}

}  // namespace quorix
