// Pickers for records other than plain accounts: the standard chart's lines,
// products, and an account or invoice. Each shows a list in a selection
// window and returns the pick, or the empty value when the user cancels.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_engine/product.hpp"

namespace quorix {

class Book;

// The standard chart's lines as "number, name" (tagged lines with their
// tag), the cursor on the preselected number or the first line after it.
ERST_number Select_erst_account(std::u8string const& title, ERST_number preselected);

// The book's chart, titled "Vælg konto", of accounts that take postings.
Account_or_invoice_number Select_account_or_invoice(Book const& book);

}  // namespace quorix
