// The rows of a customer's account sheet: every posting on one of the
// customer's invoices or credit notes, in journal order, with a running
// balance; a positive balance is what the customer owes.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Book;
struct Customer;

struct Customer_account_sheet_context {
  // Empty when no customer is chosen.
  std::string customer_uuid;
};

// Date, voucher, text, amount, balance.
std::vector<Column_format> customer_account_sheet_columns();

// No rows for the empty customer. A posting of the debtor account that is
// not on an invoice number is a programming error.
std::vector<Table_row> customer_account_sheet_rows(Book const& book, Customer const& customer);

}  // namespace quorix
