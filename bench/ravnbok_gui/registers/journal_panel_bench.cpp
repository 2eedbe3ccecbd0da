// The journal view of a 100,000-entry book on a real display, as the main
// window shows it: built into a window already exposed and drawn until the
// X server has drawn it; and re-sorted from its drop-down and drawn again.
// "first_ms" is the first showing in the process: run the benchmark alone
// (--benchmark_filter) for a fresh process's. Needs an X display (run under
// xvfb-run).
#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "ravnbok_gui/registers/journal_panel.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"

using namespace quorix;

namespace {

Journal_panel* show_journal(Fl_Window& window, Journal_panel_context& context)
{
  return bench::show_view<Journal_panel>(window, Journal_requests{}, bench::report_book(), context);
}

void JournalViewOpens(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  (void)bench::report_book();
  bench::Shown_window shown;
  static bench::First_round first;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Journal_panel_context context;
    Journal_panel* panel = nullptr;
    first.round([&] { panel = show_journal(shown.window, context); });
    state.PauseTiming();
    bench::close_view(shown.window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}

// Each round picks the next of the four orders that sort.
void JournalViewResorts(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  bench::Shown_window shown;
  Journal_panel_context context;
  auto* const panel = show_journal(shown.window, context);
  auto& order = *panel->get_order_selector();
  using Sort_order = Journal_panel_context::Sort_order;
  Sort_order const sorted[] = {Sort_order::voucher_order, Sort_order::date_order, Sort_order::amount_order,
                               Sort_order::account_order};
  std::size_t round = 0;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    order.set_value(sorted[round++ % 4]);
    panel->update();
    bench::draw_now();
  }
  state.counters["rows"] = static_cast<double>(panel->get_table()->rows());
  cells.report(state);
}

// The journal's grid filled with the 100,000 entries, its columns sized to
// them, not drawn: at the view's width, where the texts' column has room
// for every text, so that each distinct text is measured, and in a grid
// wide enough for every column.
void JournalTableFills(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto const& book = bench::report_book();
  Journal_panel_context context;
  int const width = state.range(0) == 0 ? look_and_feel.panel_width : 4000;
  Fl_Window window(width, look_and_feel.panel_height);
  Journal_table table(0, 0, width, look_and_feel.panel_height, book.cget_layout(), book.cget_vouchers(), {}, {}, {},
                      context);
  window.end();
  for (auto _ : state) table.populate(book.cget_journal());
  state.counters["text_width"] = table.col_width(static_cast<int>(table.get_columns().text_column));
}

}  // namespace

BENCHMARK(JournalTableFills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JournalViewOpens)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JournalViewResorts)->Unit(benchmark::kMillisecond)->UseRealTime();
