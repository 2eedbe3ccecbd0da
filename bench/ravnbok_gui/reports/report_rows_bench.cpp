#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"

using namespace quorix;

namespace {

using Account = Account_number;

void BalanceRows(benchmark::State& state)
{
  auto const& book = bench::report_book();
  Balance_table_context context;
  context.date_from = Simple_date(2024, 4, 1);
  context.date_to = Simple_date(2024, 9, 30);
  context.show_all_accounts = true;
  Balance_columns const columns(context);
  for (auto _ : state) benchmark::DoNotOptimize(balance_rows(book, context, columns));
}
BENCHMARK(BalanceRows)->Unit(benchmark::kMillisecond)->UseRealTime();

Account_sheet_panel_context sheet_context(int account)
{
  Account_sheet_panel_context context;
  context.account = Account(account);
  context.date_from = Simple_date(2024, 4, 1);
  context.date_to = Simple_date(2024, 12, 31);
  return context;
}

// The bank: half of all entries.
void BankAccountSheet(benchmark::State& state)
{
  auto const& book = bench::report_book();
  auto const context = sheet_context(bench::bank_account());
  Account_sheet_columns const columns(context);
  for (auto _ : state) benchmark::DoNotOptimize(account_sheet_lines(book, context, columns));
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
  for (auto _ : state) benchmark::DoNotOptimize(account_sheet_lines(book, context, columns));
}
BENCHMARK(BankAccountSheetWithCompareAccount)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every account's sheet, as printing the whole range fills them.
void AllAccountSheets(benchmark::State& state)
{
  auto const& book = bench::report_book();
  auto context = sheet_context(0);
  Account_sheet_columns const columns(context);
  for (auto _ : state) {
    for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
      context.account = number;
      benchmark::DoNotOptimize(account_sheet_lines(book, context, columns));
    }
  }
}
BENCHMARK(AllAccountSheets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
