#include <utility>

#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "ravnbok_gui/registers/journal_model.hpp"

using namespace quorix;

namespace {

void JournalRows(benchmark::State& state)
{
  auto const& book = bench::report_book();
  Journal_panel_context context;
  context.sort_order = static_cast<Journal_panel_context::Sort_order>(state.range(0));
  Journal_columns const columns(false);
  for (auto _ : state) {
    auto view = journal_view_rows(book.cget_journal(), context);
    auto const source = journal_row_source(book.cget_journal(), book.cget_layout(), book.cget_vouchers(), columns,
                                           std::move(view.positions));
    benchmark::DoNotOptimize(source->size());
  }
}
// Posting order, then voucher order (the entries' positions sorted): what a
// fill of the view computes before it draws.
BENCHMARK(JournalRows)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The texts that bound the view's columns, and the lists of the entries'
// texts and stamps that the grid measures: what a fill finds before it
// measures them.
void JournalColumnBounds(benchmark::State& state)
{
  auto const& book = bench::report_book();
  Journal_columns const columns(false);
  for (auto _ : state)
    benchmark::DoNotOptimize(journal_column_bounds(book.cget_journal(), book.cget_layout(), columns));
}
BENCHMARK(JournalColumnBounds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
