// The number of an invoice or credit note, written "F" and its digits
// ("F117") so that it can stand where an account or voucher number stands
// and still be told apart from one.
#pragma once

#include <string>
#include <string_view>

#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

// "F" or "f" followed by a digit, on the text as it stands (no trimming).
bool has_invoice_number_prefix(std::string_view text);
bool has_invoice_number_prefix(std::u8string_view text);

class Invoice_number : public Invoice_serial {
public:
  Invoice_number() = default;
  explicit Invoice_number(long long v) : bounded_int(v) {}
  Invoice_number(Invoice_serial n) : bounded_int(n) {}
  // "F117", "f117" and "117" all give 117.
  explicit Invoice_number(std::string const& text);
  explicit Invoice_number(std::u8string const& text);

  // An invalid number gives 1: the first invoice of a book.
  Invoice_number next() const { return Invoice_number(get_value() + 1); }

  std::string to_string() const override;
  std::u8string to_u8string() const override;
};

std::string to_string(Invoice_number const& n);
std::u8string to_u8string(Invoice_number const& n);

}  // namespace quorix
