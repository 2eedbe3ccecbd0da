// The main window's customer views: the customers and a customer's account
// sheet.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_customer_actions() {}

// Until the view is built: no menu entry reaches it.
void Ravnbok_main_window::show_customers() {}
void Ravnbok_main_window::show_customer(std::string const&) {}
void Ravnbok_main_window::show_customer_account_sheet() {}
void Ravnbok_main_window::show_specific_customer_account_sheet(std::string) {}

}  // namespace quorix
