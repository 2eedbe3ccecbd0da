// The posting lines of the journal: an Accounting_entry is a line that the
// daybook check has found good but that has no place in the journal yet; a
// Journal_entry is a line of the journal, numbered and stamped, and is also
// how the journal records comments on what was done to the book.
#pragma once

#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

struct Accounting_entry {
  Transaction_or_invoice_number transaction_number;
  Simple_date date;
  std::u8string text;
  Account_or_invoice_number account;
  // Debit positive, credit negative.
  Money amount;

  friend bool operator==(Accounting_entry const&, Accounting_entry const&) = default;
};

struct Journal_entry {
  Sequence_number sequence_number;
  // The audit stamp of the operation that made the entry.
  std::u8string timestamp;
  // May be invalid on a comment.
  Transaction_or_invoice_number transaction_number;
  // On a comment, the day it was made.
  Simple_date date;
  std::u8string text;
  Account_or_invoice_number account;
  Money amount;

  // A comment holds neither account nor amount.
  bool is_comment() const { return amount.empty() && !account.is_valid(); }

  // By date, then sequence number: the order of every set of entries.
  friend bool operator<(Journal_entry const& a, Journal_entry const& b)
  {
    if (a.date != b.date) return a.date < b.date;
    return a.sequence_number < b.sequence_number;
  }
  friend bool operator==(Journal_entry const&, Journal_entry const&) = default;

  static std::vector<std::u8string> heading();
  std::vector<std::u8string> to_fields() const;
};

}  // namespace quorix
