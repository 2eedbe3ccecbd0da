// The main window's journal and register views: the journal, the posted
// daybook entries, the used voucher numbers, the VAT codes and the vouchers.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_register_actions() {}

}  // namespace quorix
