// The main window's invoice list and the menu actions of the invoice dialogues.
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_invoice_actions()
{
  issue_invoice_action = guarded_action(Menu_command::issue_invoice, [this] { issue_invoice(); });
  record_invoice_action = guarded_action(Menu_command::record_invoice, [this] { record_invoice(); });
}

// Until the view is built: no menu entry reaches it.
void Ravnbok_main_window::show_invoices() {}
void Ravnbok_main_window::show_specific_invoice(Invoice_number) {}
void Ravnbok_main_window::show_invoices_customer(std::string const&) {}

}  // namespace quorix
