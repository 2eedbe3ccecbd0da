// Strict reading of the numbers in the book's files: where the number types
// give an invalid value for bad text, these throw std::runtime_error with a
// Danish message that quotes the text.
#pragma once

#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

Account_number decode_account_number(std::string const& text);
Account_number decode_account_number(std::u8string const& text);

Account_or_invoice_number decode_account_or_invoice_number(std::string const& text);
Account_or_invoice_number decode_account_or_invoice_number(std::u8string const& text);

// The empty text is no error: the account is not mapped to the standard chart.
ERST_number decode_erst_account_number(std::string const& text);
ERST_number decode_erst_account_number(std::u8string const& text);

}  // namespace quorix
