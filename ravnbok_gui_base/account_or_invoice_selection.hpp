// Picking a posting target: an account of the chart or, once the book keeps
// debtor accounts and has invoices, one of its invoices, in a window that
// switches between the two lists.
#pragma once

#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book;

// Invalid when the user cancels. Without invoices to pick, the plain
// account list of accounts that take postings, titled "Vælg konto".
Account_or_invoice_number Select_account_or_invoice(Book const& book);

}  // namespace quorix
