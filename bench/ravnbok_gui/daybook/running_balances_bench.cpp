#include "ravnbok_gui/daybook/running_balances.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

constexpr int journal_entries = 100'000;
constexpr int daybook_lines = 2'000;
constexpr int expense_accounts = 100;
std::u8string const book_name = u8"Benchmark";

int expense(int i) { return 2000 + 10 * (i % expense_accounts); }

// A hundred expense accounts with VAT, a hundred income accounts, bank,
// cash and the VAT accounts; every proper account shown in the daybook.
Layout chart()
{
  std::ostringstream file;
  file << "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  for (int i = 0; i < 100; ++i) file << 1000 + i << ";Salg " << i << ";i;;U;;ja\n";
  for (int i = 0; i < expense_accounts; ++i) file << expense(i) << ";Omkostning " << i << ";o;;" << "IR"[i % 2] << ";;ja\n";
  file << "5800;Kasse;a;;;;ja\n5820;Bank;a;b;;;ja\n6000;Salgsmoms;p;;;;ja\n6010;Købsmoms;p;kmoms;;;ja\n";
  std::istringstream in(file.str());
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "U;6000;2020-01-01;25;1;salgsmoms\n"
                        "I;kmoms;2020-01-01;25;1;købsmoms\n"
                        "R;kmoms;2020-01-01;25;0,25;repræsentation\n");
  return Vat_codes(in);
}

Account_or_invoice_number account(int number) { return Account_or_invoice_number(Layout::Account_number(number)); }

// A user folder holding one book whose journal holds 100,000 postings, two
// a voucher, spread over the expense accounts. Removed at the end.
struct Bench_book {
  Bench_book()
  {
    {
      Book created(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                   chart(), vat_codes(), {}, {}, {}, {}, {}, {});
      auto journal = created.cget_journal();
      Simple_date date(2024, 1, 2);
      for (int voucher = 1; voucher <= journal_entries / 2; ++voucher) {
        if (voucher % 200 == 0) date += Simple_date::Days(1);
        Transaction_or_invoice_number const number{Journal::Transaction_number(voucher)};
        Money const amount(voucher % 9000 + 1);
        journal.add(Accounting_entry{number, date, u8"Køb", account(expense(voucher)), amount}, u8"stempel");
        journal.add(Accounting_entry{number, date, u8"Køb", account(5820), -amount}, u8"stempel");
      }
      created.save(journal);
    }
    book = Book(user_files, general, temporary, book_name);
  }

  ~Bench_book()
  {
    book = Book();
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // Purchases with VAT paid from the bank, and every tenth voucher a sale
  // of two rows on cash, the bank named by its shortcut.
  std::vector<Daybook_entry> daybook() const
  {
    std::vector<Daybook_entry> rows;
    for (int i = 0; i < daybook_lines; ++i) {
      auto const voucher = string_to_u8string(std::to_string(60'000 + i / 2));
      auto const amount = string_to_u8string(std::to_string(100 + i / 2) + ",50");
      if (i % 20 < 2)
        rows.push_back({voucher, u8"2024-12-15", u8"Kontantsalg", i % 2 ? u8"5800" : u8"1007", u8"",
                        i % 2 ? amount : u8"", i % 2 ? u8"" : amount, u8""});
      else
        rows.push_back({voucher, u8"2024-12-15", u8"Kvittering", string_to_u8string(std::to_string(expense(i))),
                        u8"", amount, u8"", u8"b"});
    }
    rows.emplace_back();
    return rows;
  }

  static fs::path made(fs::path const& folder)
  {
    fs::create_directories(folder);
    return folder;
  }

  fs::path const home = made(fs::temp_directory_path() / ("running_balances_bench_" + std::to_string(::getpid())));
  General_settings const general;
  Temporary_settings temporary;
  Ravnbok_user_files user_files{made(home / "bruger"), u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
  Book book;
};

Bench_book& bench_book()
{
  static Bench_book b;
  return b;
}

// What the grid does after every edit: one amount changed, its rows read
// out as texts, every row recomputed and the VAT cells written back.
void RecomputeAfterOneChangedLine(benchmark::State& state)
{
  auto& b = bench_book();
  auto grid = b.daybook();
  Running_balances balances(b.book);
  for (auto const& write : balances.update(grid)) cell(grid[write.row], write.column) = write.text;
  int edit = 0;
  for (auto _ : state) {
    grid[1000].debit = string_to_u8string(std::to_string(++edit % 1000) + ",25");
    auto const rows = grid;
    for (auto const& write : balances.update(rows)) cell(grid[write.row], write.column) = write.text;
    benchmark::DoNotOptimize(balances.get_daybook_balance());
  }
  state.counters["rows"] = static_cast<double>(grid.size());
  state.counters["journal_entries"] = static_cast<double>(b.book.cget_journal().get_all_entries().size());
}
BENCHMARK(RecomputeAfterOneChangedLine)->Unit(benchmark::kMillisecond);

// Filling the grid takes every shown account's journal balance.
void JournalBalancesWhenFilled(benchmark::State& state)
{
  auto& b = bench_book();
  Running_balances balances(b.book);
  for (auto _ : state) {
    balances.rebuild();
    benchmark::DoNotOptimize(balances.get_balance_record_map().size());
  }
}
BENCHMARK(JournalBalancesWhenFilled)->Unit(benchmark::kMillisecond);

// Entering the first empty row at the end proposes its voucher number.
void NewRowAtTheEnd(benchmark::State& state)
{
  auto& b = bench_book();
  auto const grid = b.daybook();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        new_row_cells(b.book, grid, grid.size() - 1, Daybook_column::voucher, Money::nullvalue(), true));
}
BENCHMARK(NewRowAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
