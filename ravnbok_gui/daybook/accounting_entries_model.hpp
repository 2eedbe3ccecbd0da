// The rows of the simulated posting: each checked posting as the journal
// would get it, with the account's name and its balance after the posting,
// counted from the journal on. The table of the simulation shows them as
// they are, in the order of the postings.
#pragma once

#include <string>
#include <vector>

#include "quorix/money.hpp"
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

// A posting with its account's balance after it.
struct Simulated_posting {
  Accounting_entry posting;
  Money balance;
};

// The balances only, counted in order: the table formats a row when it is
// drawn, printed or copied.
std::vector<Simulated_posting> simulated_postings(Book const& book, std::vector<Accounting_entry> const& postings);

// A zero amount is shown as "0,00" on the side of the account's normal
// balance (debit for an invoice). The balance is "D " or "K " and the
// amount, or "0,00".
Accounting_entries_row simulated_posting_row(Book const& book, Simulated_posting const& simulated);
std::vector<Accounting_entries_row> simulated_posting_rows(Book const& book,
                                                           std::vector<Accounting_entry> const& postings);

}  // namespace quorix
