// The result and balance view of a 100,000-entry book on a real display, as
// the main window shows it: built into a window already exposed, every
// account's movement and balance computed, and drawn until the X server has
// drawn it. "first_ms" is the first showing in the process: run the
// benchmark alone (--benchmark_filter) for a fresh process's. Needs an X
// display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "ravnbok_gui/reports/balance_panel.hpp"

using namespace quorix;

namespace {

void BalanceViewOpens(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto const& book = bench::report_book();
  bench::Shown_window shown;
  static bench::First_round first;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Balance_table_context context;
    Balance_panel* panel = nullptr;
    first.round([&] { panel = bench::show_view<Balance_panel>(shown.window, book, Balance_requests{}, context); });
    state.PauseTiming();
    bench::close_view(shown.window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}
BENCHMARK(BalanceViewOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
