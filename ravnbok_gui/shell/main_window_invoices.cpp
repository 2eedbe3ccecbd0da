// The main window's invoice list and the menu actions of the invoice dialogues.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_invoice_actions() {}

}  // namespace quorix
