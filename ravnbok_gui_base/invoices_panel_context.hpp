// What the invoice list remembers between two showings: the order last
// chosen, the invoice its cursor goes to and whether settled invoices are
// listed. The main window owns one for the run; the invoice selection
// windows use a default one.
#pragma once

#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

struct Invoices_panel_context {
  enum class Sort_order : int {
    priority_order = 0,
    number_order = 1,
    customer_order = 2,
    balance_order = 3,
    due_date_order = 4,
  };

  Invoices_panel_context() = default;
  Invoices_panel_context(Invoice_number selected_invoice_, Sort_order sort_order_, bool show_settled_)
      : sort_order(sort_order_), selected_invoice(selected_invoice_), show_settled(show_settled_)
  {
  }

  Sort_order sort_order = Sort_order::priority_order;
  Invoice_number selected_invoice;
  bool show_settled = false;
};

}  // namespace quorix
