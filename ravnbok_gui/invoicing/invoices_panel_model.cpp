/*
 * Supplies the invoice list with its orders, printout headings and sorted rows, and with contexts
 * for opening it on a given customer or invoice. One table ties each order to its label and
 * heading, while the sorting is chosen in a separate switch. A new order therefore needs an entry
 * in the one and a case in the other.
 */
#include "ravnbok_gui/invoicing/invoices_panel_model.hpp"

#include <algorithm>

#include "ravnbok_engine/book.hpp"

namespace quorix {

using Sort_order = Invoices_panel_context::Sort_order;

std::vector<Invoice_order_entry> const& invoice_orders()
{
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static std::vector<Invoice_order_entry> const orders{
      {u8"Prioriteret orden", Sort_order::priority_order, u8"Fakturaer - prioritet orden"},
      {u8"Nummerorden", Sort_order::number_order, u8"Fakturaer - nummerorden"},
      {u8"Ordnet efter kunde", Sort_order::customer_order, u8"Fakturaer - ordnet efter kunde"},
      {u8"Ordnet efter saldo", Sort_order::balance_order, u8"Fakturaer - ordnet efter saldo"},
      {u8"Ordnet efter forfaldsdato", Sort_order::due_date_order, u8"Fakturaer - ordnet efter forfaldsdato"},
  };
  return orders;
}

std::u8string invoice_order_heading(Sort_order order)
{
  for (auto const& entry : invoice_orders())
    if (entry.order == order) return entry.heading;
  // An order that is not in the table gets the first heading, that of the priority order, which
  // agrees with the default case in invoice_rows.
  return invoice_orders().front().heading;
}

std::vector<Invoice_balance> invoice_rows(Book const& book, Sort_order order, bool show_settled)
{
  // The rows are this function's own copy, so sorting them leaves the book as it is.
  auto rows = book.get_invoice_balance_list(show_settled);
  switch (order) {
  case Sort_order::number_order: sort_by_invoice_number(rows); break;
  case Sort_order::customer_order: sort_by_customer_name(rows); break;
  case Sort_order::balance_order: sort_by_balance(rows); break;
  case Sort_order::due_date_order: sort_by_due_date(rows); break;
  case Sort_order::priority_order:
  default: sort_by_priority(rows); break;
  }
  return rows;
}

Invoices_panel_context invoices_context_for_customer(Book const& book, std::string const& customer_uuid)
{
  auto const first = first_open_invoice_for_customer(book.get_invoice_balance_list(), customer_uuid);
  return Invoices_panel_context(first, Sort_order::customer_order, true);
}

Invoices_panel_context invoices_context_for_invoice(Invoice_number number)
{
  // Settled ones are included because the invoice asked for may itself be settled and would
  // otherwise be absent from the rows.
  return Invoices_panel_context(number, Sort_order::number_order, true);
}

}  // namespace quorix
