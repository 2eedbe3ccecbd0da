#include "ravnbok_gui/daybook/running_balances.hpp"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/daybook/daybook_bench_book.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"

using namespace quorix;
using bench::daybook::bench_book;

namespace {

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

// What the grid does after an edit of one cell: only that row is read again.
void RecomputeOnlyTheChangedRow(benchmark::State& state)
{
  auto& b = bench_book();
  auto grid = b.daybook();
  Running_balances balances(b.book);
  auto const at = [&grid](std::size_t row) { return grid[row]; };
  for (auto const& write : balances.update_rows(grid.size(), {}, at)) cell(grid[write.row], write.column) = write.text;
  int edit = 0;
  for (auto _ : state) {
    grid[1000].debit = string_to_u8string(std::to_string(++edit % 1000) + ",25");
    for (auto const& write : balances.update_rows(grid.size(), {1000}, at)) cell(grid[write.row], write.column) = write.text;
    benchmark::DoNotOptimize(balances.get_daybook_balance());
  }
}
BENCHMARK(RecomputeOnlyTheChangedRow)->Unit(benchmark::kMicrosecond);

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
