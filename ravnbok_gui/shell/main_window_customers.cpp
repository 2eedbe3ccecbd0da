// The main window's customer views: the customers and a customer's account
// sheet.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_customer_actions() {}

}  // namespace quorix
