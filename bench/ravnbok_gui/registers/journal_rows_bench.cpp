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
    std::size_t bytes = 0;
    journal_rows(book.cget_journal(), book.cget_layout(), book.cget_vouchers(), context, columns,
                 [&bytes](Table_row const& row) { bytes += row[2].text.size(); });
    benchmark::DoNotOptimize(bytes);
  }
}
// Posting order, then voucher order (a sorted copy first). The rows go to
// a sink, as they go into a grid's own cells.
BENCHMARK(JournalRows)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
