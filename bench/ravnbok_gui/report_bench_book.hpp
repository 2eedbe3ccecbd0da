// A 100,000-entry book in memory for the report benchmarks: 50,000 vouchers
// of two postings, one of them always on the bank account, so that the bank
// is the heaviest account sheet there can be.
#pragma once

#include <string>

#include "bench/ravnbok_engine/bench_chart.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"

namespace bench {

// An asset of the generated chart.
inline int bank_account() { return account_number(2); }

inline quorix::Book const& report_book()
{
  using namespace quorix;
  static Book const book = [] {
    Journal journal;
    Simple_date date(2024, 1, 1);
    for (int voucher = 1; voucher <= 50'000; ++voucher) {
      if (voucher % 137 == 0) date += Simple_date::Days(1);
      auto const text = string_to_u8string("Salg, faktura " + std::to_string(voucher) + ", Ærø");
      Money const amount(static_cast<double>(voucher % 900'000 + 1) / 100.0);
      Transaction_or_invoice_number const number{Transaction_number(voucher)};
      Account_or_invoice_number const other{Account_number(account_number((voucher * 7) % account_count))};
      Account_or_invoice_number const bank{Account_number(bank_account())};
      auto const stamp = string_to_u8string(date.iso() + "T16:42:07Z|bo|bo@ravn.dk|mac");
      journal.add(Accounting_entry{number, date, text, other, -amount}, stamp);
      journal.add(Accounting_entry{number, date, text, bank, amount}, stamp);
    }
    return Book(u8"Benchmark", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(), {}, {},
                std::move(journal));
  }();
  return book;
}

}  // namespace bench
