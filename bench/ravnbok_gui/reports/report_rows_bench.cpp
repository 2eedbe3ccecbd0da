#include <algorithm>

#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"

using namespace quorix;

namespace {

using Account = Account_number;

Account_sheet_panel_context sheet_context(int account)
{
  Account_sheet_panel_context context;
  context.account = Account(account);
  context.date_from = Simple_date(2024, 4, 1);
  context.date_to = Simple_date(2024, 12, 31);
  return context;
}

constexpr long rows_in_view = 30;

// The first `shown` rows made into cells as a view shows them; every row as
// printing does, when shown is negative.
void show(Table_row_source const& rows, std::size_t columns, long shown)
{
  auto const count = shown < 0 ? rows.size() : std::min(shown, rows.size());
  Table_row row(columns);
  for (long r = 0; r < count; ++r) {
    for (auto& cell : row) cell = {};
    rows.format_row(r, row);
  }
  benchmark::DoNotOptimize(row);
}

// Result and balance over every account of the chart, the rows a view
// shows made into cells.
void BalanceRows(benchmark::State& state)
{
  auto const& book = bench::report_book();
  Balance_table_context context;
  context.date_from = Simple_date(2024, 4, 1);
  context.date_to = Simple_date(2024, 9, 30);
  context.show_all_accounts = true;
  Balance_columns const columns(context);
  for (auto _ : state) show(*balance_rows(book, context, columns).rows, columns.formats.size(), rows_in_view);
}
BENCHMARK(BalanceRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sheet's rows made, and shown as show() shows them.
void show_sheet(Book const& book, Account_sheet_panel_context const& context, Account_sheet_columns const& columns,
                long shown)
{
  show(*account_sheet_rows(book, context, columns).rows, columns.formats.size(), shown);
}

// The bank: half of all entries.
void BankAccountSheet(benchmark::State& state)
{
  auto const& book = bench::report_book();
  auto const context = sheet_context(bench::bank_account());
  Account_sheet_columns const columns(context);
  for (auto _ : state) show_sheet(book, context, columns, rows_in_view);
}
BENCHMARK(BankAccountSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bank beside every account that shares its vouchers.
void BankAccountSheetWithCompareAccount(benchmark::State& state)
{
  auto const& book = bench::report_book();
  auto context = sheet_context(bench::bank_account());
  context.signed_amounts = true;
  context.use_compare_account = true;
  context.compare_account = Account(bench::account_number(7));
  Account_sheet_columns const columns(context);
  for (auto _ : state) show_sheet(book, context, columns, rows_in_view);
}
BENCHMARK(BankAccountSheetWithCompareAccount)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every account's sheet, every row made into cells, as printing the whole
// range does.
void AllAccountSheets(benchmark::State& state)
{
  auto const& book = bench::report_book();
  auto context = sheet_context(0);
  Account_sheet_columns const columns(context);
  for (auto _ : state) {
    for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
      context.account = number;
      show_sheet(book, context, columns, -1);
    }
  }
}
BENCHMARK(AllAccountSheets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
