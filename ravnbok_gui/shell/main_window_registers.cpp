// The main window's journal and register views: the journal, the posted
// daybook entries, the used voucher numbers, the VAT codes and the vouchers.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_register_actions() {}

// Until the view is built: no menu entry reaches it.
void Ravnbok_main_window::show_journal(Transaction_or_invoice_number) {}
void Ravnbok_main_window::show_journaled_daybook_entries() {}
void Ravnbok_main_window::show_transaction_numbers() {}
void Ravnbok_main_window::show_vat_codes() {}
void Ravnbok_main_window::show_vouchers(Transaction_or_invoice_number) {}
void Ravnbok_main_window::show_all_vouchers() {}

}  // namespace quorix
