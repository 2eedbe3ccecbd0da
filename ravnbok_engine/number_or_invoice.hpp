// A plain number or an invoice number in one value: the account column
// (Account_or_invoice_number) and the voucher column
// (Transaction_or_invoice_number) of daybook and journal, where a posting may
// name an invoice instead of an account, and an invoice be its own voucher.
#pragma once

#include <compare>
#include <ostream>
#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

// The shape both columns share; Regular is the range of the plain numbers.
template <typename Regular>
class Number_or_invoice {
public:
  Number_or_invoice() = default;
  Number_or_invoice(Regular number) : number_(number) {}
  Number_or_invoice(Invoice_number invoice) : regular_(false), invoice_(invoice) {}
  // "F" or "f" and a digit chooses the invoice kind, which stays even when the
  // number behind it is bad; anything else is read as a plain number.
  explicit Number_or_invoice(std::string const& text)
  {
    if (has_invoice_number_prefix(text)) {
      regular_ = false;
      invoice_ = Invoice_number(text);
    } else {
      number_ = Regular(text);
    }
  }
  explicit Number_or_invoice(std::u8string const& text) : Number_or_invoice(u8string_to_string(text)) {}

  bool is_regular() const { return regular_; }
  bool is_invoice() const { return !regular_; }
  bool is_valid() const { return regular_ ? number_.is_valid() : invoice_.is_valid(); }
  long long get_value() const { return regular_ ? number_.get_value() : invoice_.get_value(); }

  // The member of the other kind is always the invalid number.
  explicit operator Regular() const { return number_; }
  explicit operator Invoice_number() const { return invoice_; }

  std::string to_string() const { return regular_ ? number_.to_string() : invoice_.to_string(); }
  std::u8string to_u8string() const { return string_to_u8string(to_string()); }

  friend bool operator==(Number_or_invoice const& a, Number_or_invoice const& b)
  {
    return a.regular_ == b.regular_ && a.number_ == b.number_ && a.invoice_ == b.invoice_;
  }
  friend bool operator==(Number_or_invoice const& a, Regular const& b) { return a.regular_ && a.number_ == b; }
  friend bool operator==(Number_or_invoice const& a, Invoice_number const& b) { return !a.regular_ && a.invoice_ == b; }
  // Every plain number sorts before every invoice number.
  friend std::strong_ordering operator<=>(Number_or_invoice const& a, Number_or_invoice const& b)
  {
    if (a.regular_ != b.regular_) return a.regular_ ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.get_value() <=> b.get_value();
  }

  friend std::ostream& operator<<(std::ostream& out, Number_or_invoice const& n) { return out << n.to_string(); }

private:
  bool regular_ = true;
  Regular number_;
  Invoice_number invoice_;
};

class Account_or_invoice_number : public Number_or_invoice<Account_number> {
public:
  using Number_or_invoice::Number_or_invoice;
};

class Transaction_or_invoice_number : public Number_or_invoice<Transaction_number> {
public:
  using Number_or_invoice::Number_or_invoice;

  static Transaction_or_invoice_number highest_valid() { return Transaction_number::highest_valid(); }
};

}  // namespace quorix
