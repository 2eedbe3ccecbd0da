// The main window's customer views: the customers and a customer's account
// sheet.
#include "quorix/oops.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/customers_panel.hpp"
#include "ravnbok_gui/reports/customer_account_sheet_panel.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/place_view.hpp"

namespace quorix {

// Binds the customer menu commands and builds the customer list and the account sheet. Each show
// method requires a valid book, leaves the current view, places its panel with a remembered
// context, and then sets the print action and the kind of view now showing. Requests from a panel
// lead on to invoices, an account sheet, the journal or vouchers, each through run_guarded. The
// specific variants fill in the context and then call the general show method.
void Ravnbok_main_window::bind_customer_actions()
{
  show_customers_action = guarded_action(Menu_command::show_customers, [this] { show_customers(); });
  show_customer_account_sheet_action =
      guarded_action(Menu_command::show_customer_account_sheet, [this] { show_customer_account_sheet(); });
}

void Ravnbok_main_window::show_customers()
{
  trace();
  oops::precondition(book.is_valid(), "show_customers", "book.is_valid()");
  leave_current_view();
  // Posted by the view, so outside the menu's guard.
  auto const guarded = [this](std::function<void()> const& request) {
    run_guarded(u8"Ravnbok", request, [this] { recover_view(); });
  };
  // Both requests replace this panel. They copy the uuid, since the reference they get may point
  // into something that goes away with the panel.
  Customers_panel_requests requests{
      .show_invoices = [this, guarded](std::string const& uuid) { guarded([this, uuid] { show_invoices_customer(uuid); }); },
      .show_account_sheet =
          [this, guarded](std::string const& uuid) {
            guarded([this, uuid] { show_specific_customer_account_sheet(uuid); });
          },
  };
  auto* const panel = place_view<Customers_panel>(*client_area, std::move(requests), book, customers_context);
  panel->get_table()->take_focus();
  // Holds a plain pointer, so it can be called only while this panel exists.
  print_current_view = [panel] { panel->print(); };
  now_showing(now_showing_type::customers);
}

void Ravnbok_main_window::show_customer(std::string const& uuid)
{
  customers_context = Customers_panel_context{uuid};
  show_customers();
}

void Ravnbok_main_window::show_customer_account_sheet()
{
  trace();
  oops::precondition(book.is_valid(), "show_customer_account_sheet", "book.is_valid()");
  leave_current_view();
  auto const guarded = [this](std::function<void()> const& request) {
    run_guarded(u8"Ravnbok", request, [this] { recover_view(); });
  };
  // The sheet's rows lead to the journal or the vouchers by number; the number is copied into the
  // request, which then needs nothing from the sheet.
  Customer_account_sheet_requests requests{
      .show_journal = [this, guarded](Transaction_or_invoice_number number) {
        guarded([this, number] { show_journal(number); });
      },
      .show_vouchers = [this, guarded](Transaction_or_invoice_number number) {
        guarded([this, number] { show_vouchers(number); });
      },
  };
  auto* const panel =
      place_view<Customer_account_sheet_panel>(*client_area, std::move(requests), book, customer_account_sheet_context);
  print_current_view = [panel] { panel->print(); };
  now_showing(now_showing_type::customer_account_sheet);
}

void Ravnbok_main_window::show_specific_customer_account_sheet(std::string uuid)
{
  // Only the customer is replaced; the rest of the context carries over from the last sheet.
  customer_account_sheet_context.customer_uuid = std::move(uuid);
  show_customer_account_sheet();
}

}  // namespace quorix
