// The rows of the simulated posting: each checked posting as the journal
// would get it, with the account's name and its balance after the posting,
// counted from the journal on. The table of the simulation shows them as
// they are, in the order of the postings.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/journal_entry.hpp"

namespace quorix {

class Book;

struct Accounting_entries_row {
  std::u8string voucher;
  std::u8string date;
  std::u8string text;
  std::u8string account;
  std::u8string account_name;
  // Exactly one of debit and credit holds an amount, without sign.
  std::u8string debit;
  std::u8string credit;
  std::u8string balance;

  // The eight cells, in the table's column order.
  std::vector<std::u8string> texts() const;
};

// A zero amount is shown as "0,00" on the side of the account's normal
// balance (debit for an invoice). The balance is "D " or "K " and the
// amount, or "0,00".
std::vector<Accounting_entries_row> simulated_posting_rows(Book const& book,
                                                           std::vector<Accounting_entry> const& postings);

}  // namespace quorix
