// The journal view of a 100,000-entry book on a real display: built and
// drawn, and re-sorted from its drop-down and drawn again. Needs an X
// display (run under xvfb-run).
#include <memory>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "ravnbok_gui/registers/journal_panel.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"

using namespace quorix;

namespace {

struct Journal_window {
  Fl_Window window{look_and_feel.panel_width, look_and_feel.panel_height, "bench"};
  Journal_panel* panel;

  explicit Journal_window(Journal_panel_context& context)
  {
    panel = new Journal_panel({}, bench::report_book(), context);
    window.end();
    window.show();
    Fl::flush();
  }
};

void JournalViewOpens(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  (void)bench::report_book();
  for (auto _ : state) {
    Journal_panel_context context;
    auto view = std::make_unique<Journal_window>(context);
    state.PauseTiming();
    view.reset();
    Fl::flush();
    state.ResumeTiming();
  }
}

// Each round picks the next of the four orders that sort.
void JournalViewResorts(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  Journal_panel_context context;
  Journal_window view(context);
  auto& order = *view.panel->get_order_selector();
  using Sort_order = Journal_panel_context::Sort_order;
  Sort_order const sorted[] = {Sort_order::voucher_order, Sort_order::date_order, Sort_order::amount_order,
                               Sort_order::account_order};
  std::size_t round = 0;
  for (auto _ : state) {
    order.set_value(sorted[round++ % 4]);
    view.panel->update();
    Fl::flush();
  }
  state.counters["rows"] = static_cast<double>(view.panel->get_table()->rows());
}

}  // namespace

BENCHMARK(JournalViewOpens)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JournalViewResorts)->Unit(benchmark::kMillisecond)->UseRealTime();
