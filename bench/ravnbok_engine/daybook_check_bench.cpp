/*
 * Times the check of a 2,000-line daybook, alone and followed by posting, against a journal of
 * 100,000 postings. The chart and VAT codes are written as semicolon-separated text and parsed by
 * the engine's own constructors, while the invoices and the journal are generated together so that
 * their numbers and amounts agree. One constant fixture holds it all, and both benchmarks fetch it
 * ahead of their timed loops, so building it is not measured.
 */
#include "ravnbok_engine/daybook_check.hpp"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"

using namespace quorix;

namespace {

using Account = Account_number;
using Voucher = Transaction_number;

constexpr int account_count = 300;
constexpr int journal_entries = 100'000;
constexpr int invoice_count = 2'000;
constexpr int daybook_lines = 2'000;
Simple_date const first_day(2024, 1, 1);
Simple_date const last_day(2024, 12, 31);

// Income accounts 1000.., expense accounts 2000.., then the balance accounts.
int income(int i) { return 1000 + 10 * (i % 100); }
// The modulo folds an index into the 100 numbers that chart() writes, here 3000 to 3990: voucher
// 4711 lands on 3110.
int expense(int i) { return 3000 + 10 * (i % 100); }
int asset(int i) { return 5000 + 10 * (i % 100); }
constexpr int debtors = 6000;
constexpr int bank = 6010;
constexpr int sales_vat = 7000;
constexpr int purchase_vat = 7010;

Layout chart()
{
  std::ostringstream file;
  file << "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  for (int i = 0; i < account_count / 3; ++i) file << income(i) << ";Salg " << i << ";i;;U\n";
  for (int i = 0; i < account_count / 3; ++i) file << expense(i) << ";Omkostning " << i << ";o;;I\n";
  for (int i = 0; i < account_count / 3; ++i) file << asset(i) << ";Aktiv " << i << ";a\n";
  file << debtors << ";Debitorer;a\n" << bank << ";Bank;a;b\n";
  file << sales_vat << ";Salgsmoms;p\n" << purchase_vat << ";Købsmoms;p\n";
  std::istringstream in(file.str());
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream file(
      "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
      "U;7000;2000-01-01;25;1;salgsmoms\n"
      "I;Købsmoms;2000-01-01;25;1;købsmoms\n");
  return Vat_codes(file);
}

Account_or_invoice_number account(int number) { return Account_or_invoice_number(Account(number)); }

// Each invoice's three postings, then vouchers of two postings each up to
// the journal's size, in date order.
Journal journal_and_invoices(std::map<Invoice_number, Invoice>& invoices)
{
  Journal journal;
  std::u8string const stamp = u8"2024-01-05T10:00:00Z|bo|bo@ravn.dk|mac";
  Simple_date date = first_day + Simple_date::Days(1);
  int entries = 0;
  // Captured by reference: a posting takes the date as it stands at the call, and the count spans
  // both loops and ends the second.
  auto const add = [&](Transaction_or_invoice_number voucher, Account_or_invoice_number on, Money amount) {
    journal.add(Accounting_entry{voucher, date, u8"Salg af varer", on, amount}, stamp);
    ++entries;
  };
  for (int i = 1; i <= invoice_count; ++i) {
    // The invoices move the date 100 days, to 11 April, and the vouchers below another 188, to 16
    // October, still inside the book's period.
    if (i % 20 == 0) date += Simple_date::Days(1);
    Invoice_number const number(i);
    Money const total(1250 + i);
    invoices.emplace(number, Invoice("kunde", number, date, date + Simple_date::Days(14), total));
    // A fifth of the gross is 25 percent of the net: invoice 10 totals 1260, with 252 in VAT and
    // 1008 net. Taking the net as the remainder keeps the three postings summing to zero however
    // the VAT is rounded.
    Money const vat = total * 0.2;
    add(number, number, total);
    add(number, account(income(i)), -(total - vat));
    add(number, account(sales_vat), -vat);
  }
  // The invoices leave 6,000 postings, so 47,000 vouchers of two reach the target exactly.
  for (int voucher = 1; entries < journal_entries; ++voucher) {
    if (voucher % 250 == 0) date += Simple_date::Days(1);
    Money const amount(voucher % 9000 + 1);
    add(Voucher(voucher), account(expense(voucher)), amount);
    add(Voucher(voucher), account(bank), -amount);
  }
  return journal;
}

struct Fixture {
  // Must stay declared before the book, whose initializer fills this map. The daybook is assigned
  // in the constructor's body because making it reads the finished book.
  std::map<Invoice_number, Invoice> invoices;
  Book book;
  Vat_codes vat = vat_codes();
  std::vector<Daybook_entry> daybook;

  Fixture() : book(make_book(invoices)) { daybook = make_daybook(); }

  static Book make_book(std::map<Invoice_number, Invoice>& invoices)
  {
    // Comes first because it fills the invoices that the Book is then given.
    auto journal = journal_and_invoices(invoices);
    return Book(u8"Benchmark", first_day, last_day, chart(), invoices, {true, Account(debtors), Invoice_number()},
                std::move(journal));
  }

  // A third each: purchases and sales with VAT paid through the bank, and
  // invoice payments that settle some invoices in full, some in part.
  std::vector<Daybook_entry> make_daybook() const
  {
    std::vector<Daybook_entry> lines;
    auto const latest = book.cget_journal().get_latest_transaction_number().get_value();
    auto const text = [](std::string const& s) { return std::u8string(s.begin(), s.end()); };
    for (int i = 0; i < daybook_lines; ++i) {
      Daybook_entry line;
      // Numbering goes on from the journal's latest voucher, so no line reuses a posted number.
      line.voucher = text(std::to_string(latest + 1 + i));
      line.date = u8"15.12.2024";
      line.text = u8"Kvittering fra leverandør";
      std::string const amount = std::to_string(100 + i) + ",50";
      switch (i % 3) {
      // Purchases name the bank by its shortcut and sales by its text, so both ways of finding an
      // account are exercised.
      case 0:
        line.account = text(std::to_string(expense(i)));
        line.vat_code = u8"I";
        line.debit = text(amount);
        line.contra_account = u8"b";
        break;
      case 1:
        line.account = text(std::to_string(income(i)));
        line.vat_code = u8"U";
        line.credit = text(amount);
        line.contra_account = u8"Bank";
        break;
      default:
        line.account = u8"b";
        // Invoice n totals 1250 + n, and an odd i pays one less: i = 2 pays invoice 1 its full
        // 1251, while i = 5 pays 1251 of invoice 2's 1252.
        line.debit = text(std::to_string(1250 + i / 3 + 1 - (i % 2)));
        line.contra_account = Invoice_number(i / 3 + 1).to_u8string();
        break;
      }
      lines.push_back(line);
    }
    return lines;
  }
};

Fixture const& fixture()
{
  static Fixture const f;
  return f;
}

Temporary_settings permissions()
{
  Temporary_settings p;
  p.allow_late_entries = true;
  return p;
}

// What posting from the daybook does: the check with warnings for the user
// to confirm, then posting on a copy of the journal, which checks again.
void DaybookCheckAndPost(benchmark::State& state)
{
  auto const& f = fixture();
  General_settings const settings;
  for (auto _ : state) {
    state.PauseTiming();
    // Posting changes the journal, so each round starts from a fresh copy, made with the clock
    // stopped.
    Journal journal = f.book.cget_journal();
    std::vector<Journaled_daybook_entry> posted;
    state.ResumeTiming();
    std::ostringstream warnings;
    benchmark::DoNotOptimize(journal.check(f.book, f.daybook, Daybook_vouchers(), f.invoices, Invoice_number(), f.vat,
                                           first_day, last_day, settings, permissions(), &warnings));
    journal.add(f.book, f.daybook, Daybook_vouchers(), posted, f.invoices, Invoice_number(), f.vat, first_day, last_day,
                settings, permissions());
    benchmark::DoNotOptimize(posted.data());
  }
}
BENCHMARK(DaybookCheckAndPost)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check leaves the journal unchanged, so it runs on the fixture's own and needs no copy or
// pause.
void DaybookCheckWithWarnings(benchmark::State& state)
{
  auto const& f = fixture();
  General_settings const settings;
  for (auto _ : state) {
    std::ostringstream warnings;
    benchmark::DoNotOptimize(f.book.cget_journal().check(f.book, f.daybook, Daybook_vouchers(), f.invoices,
                                                         Invoice_number(), f.vat, first_day, last_day, settings,
                                                         permissions(), &warnings));
  }
}
BENCHMARK(DaybookCheckWithWarnings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
