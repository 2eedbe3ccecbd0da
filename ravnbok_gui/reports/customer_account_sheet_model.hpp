// The rows of a customer's account sheet: every posting on one of the
// customer's invoices or credit notes, in journal order, with a running
// balance; a positive balance is what the customer owes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quorix/money.hpp"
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

// One row as the sheet keeps it: the posting's journal position and the
// balance after it. Its texts are made when it is shown.
struct Customer_account_sheet_line {
  std::uint32_t position = 0;
  Money balance;

  friend bool operator==(Customer_account_sheet_line const&, Customer_account_sheet_line const&) = default;
};

// In date order; no rows for the empty customer.
std::vector<Customer_account_sheet_line> customer_account_sheet_lines(Book const& book, Customer const& customer);
// The book must outlive the source.
std::unique_ptr<Table_row_source> customer_account_sheet_row_source(
    Book const& book, std::vector<Customer_account_sheet_line> lines);

}  // namespace quorix
