// The main window's invoice list and the menu actions of the invoice dialogues.
#include "quorix/oops.hpp"
#include "ravnbok_gui/invoicing/invoices_panel.hpp"
#include "ravnbok_gui/invoicing/invoices_panel_model.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/place_view.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"

namespace quorix {

void Ravnbok_main_window::bind_invoice_actions()
{
  show_invoices_action = guarded_action(Menu_command::show_invoices, [this] { show_invoices(); });
  issue_invoice_action = guarded_action(Menu_command::issue_invoice, [this] { issue_invoice(); });
  record_invoice_action = guarded_action(Menu_command::record_invoice, [this] { record_invoice(); });
}

void Ravnbok_main_window::show_invoices()
{
  trace();
  oops::precondition(book.is_valid(), "show_invoices", "book.is_valid()");
  leave_current_view();
  // Each request replaces the list: it runs after the list's event.
  auto const guarded = [this](std::function<void()> const& request) {
    run_guarded(u8"Fakturaer/Kreditnotaer", request, [this] { recover_view(); });
  };
  Invoices_panel_requests requests{
      .show_vouchers = [this, guarded](Transaction_or_invoice_number n) { guarded([this, n] { show_vouchers(n); }); },
      .show_customer_account =
          [this, guarded](std::string const& uuid) {
            guarded([this, uuid] { show_specific_customer_account_sheet(uuid); });
          },
      .show_customer = [this, guarded](std::string const& uuid) { guarded([this, uuid] { show_customer(uuid); }); },
  };
  auto* const view = place_view<Invoices_panel>(*client_area, std::move(requests), book, invoices_context);
  view->get_table()->take_focus();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::invoices);
}

// The list in view is left first: leaving it writes its cursor into the
// context, which would undo the invoice asked for.
void Ravnbok_main_window::show_specific_invoice(Invoice_number number)
{
  leave_current_view();
  invoices_context = invoices_context_for_invoice(number);
  show_invoices();
}

void Ravnbok_main_window::show_invoices_customer(std::string const& uuid)
{
  leave_current_view();
  invoices_context = invoices_context_for_customer(book, uuid);
  show_invoices();
}

}  // namespace quorix
