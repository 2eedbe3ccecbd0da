// What the vouchers view remembers between two showings: the cell its
// cursor was last on, and a voucher whose first file the cursor is to go
// to at the next fill. The main window owns it for the run.
#pragma once

#include <cstdint>

#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

struct Vouchers_table_context {
  // Emptied as soon as the user moves in the table.
  Transaction_or_invoice_number transaction_number;
  std::int64_t row = 0;
  std::int64_t column = 0;
};

struct Vouchers_panel_context {
  Vouchers_table_context table;
};

}  // namespace quorix
