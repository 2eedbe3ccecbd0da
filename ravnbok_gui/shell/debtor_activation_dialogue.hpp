// The form that switches debtor accounting on for the open book: the debtor
// collective account and the first invoice number, after the company's
// fixed invoice data are complete.
#pragma once

#include <string>

namespace quorix {

class Book;

// Runs the form modally under the title. Refuses, before anything is shown,
// a book that is write-protected or closed.
void run_debtor_activation_dialogue(Book& book, std::u8string const& title);

}  // namespace quorix
