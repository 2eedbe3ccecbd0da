// What the invoice list shows, without a display: the book's invoices and
// credit notes with their open balances, the settled ones left out unless
// asked for, in one of five orders, and the heading its printout carries.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_gui_base/invoices_panel_context.hpp"

namespace quorix {

class Book;

struct Invoice_order_entry {
  char8_t const* text;
  Invoices_panel_context::Sort_order order;
  char8_t const* heading;
};

// The orders as the list's drop-down offers them.
std::vector<Invoice_order_entry> const& invoice_orders();
std::u8string invoice_order_heading(Invoices_panel_context::Sort_order order);

std::vector<Invoice_balance> invoice_rows(Book const& book, Invoices_panel_context::Sort_order order,
                                          bool show_settled);

// The list opened on one customer: ordered by customer, settled ones shown,
// the cursor on the customer's first open invoice, else the first one.
Invoices_panel_context invoices_context_for_customer(Book const& book, std::string const& customer_uuid);
// The list opened on one invoice: in number order, settled ones shown.
Invoices_panel_context invoices_context_for_invoice(Invoice_number number);

}  // namespace quorix
