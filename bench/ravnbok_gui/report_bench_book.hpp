// A 100,000-entry book in memory for the report benchmarks: 50,000 vouchers
// of two postings. One posting is on the bank account in as many fifths of
// the vouchers as asked for, so that the bank is the heaviest account sheet
// there can be; every other posting is on one of the other accounts.
#pragma once

#include <string>

#include "bench/ravnbok_engine/bench_chart.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"

namespace bench {

// An asset of the generated chart.
inline int bank_account() { return account_number(2); }

// The n-th of the accounts that are not the bank.
inline int other_account(int n)
{
  int const index = n % (account_count - 1);
  return account_number(index < 2 ? index : index + 1);
}

// The bank has 10,000 entries for each fifth.
inline quorix::Book report_book_with_bank_fifths(int bank_fifths)
{
  using namespace quorix;
  Journal journal;
  Simple_date date(2024, 1, 1);
  for (int voucher = 1; voucher <= 50'000; ++voucher) {
    if (voucher % 137 == 0) date += Simple_date::Days(1);
    auto const text = string_to_u8string("Salg, faktura " + std::to_string(voucher) + ", Ærø");
    Money const amount(static_cast<double>(voucher % 900'000 + 1) / 100.0);
    Transaction_or_invoice_number const number{Transaction_number(voucher)};
    Account_or_invoice_number const other{Account_number(other_account(voucher * 7))};
    int const second = voucher % 5 < bank_fifths ? bank_account() : other_account(voucher * 13 + 1);
    Account_or_invoice_number const bank{Account_number(second)};
    auto const stamp = string_to_u8string(date.iso() + "T16:42:07Z|bo|bo@ravn.dk|mac");
    journal.add(Accounting_entry{number, date, text, other, -amount}, stamp);
    journal.add(Accounting_entry{number, date, text, bank, amount}, stamp);
  }
  return Book(u8"Benchmark", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(), {}, {}, std::move(journal));
}

// The bank in every voucher: 50,000 entries.
inline quorix::Book const& report_book()
{
  static quorix::Book const book = report_book_with_bank_fifths(5);
  return book;
}

}  // namespace bench
