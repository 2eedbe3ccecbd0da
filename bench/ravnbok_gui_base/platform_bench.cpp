// A menu's window closed on a real display with the input method open, as
// the program has it once a key was typed: shown and exposed untimed, then
// hidden and every event its closing brings handled. Argument 0 is FLTK 1.3
// as it comes; 1 has the platform layer keep FLTK's own windows from its
// test of the input method's server, which stays so for the rest of the
// process, so 0 runs first. Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/x.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "ravnbok_gui_base/platform.hpp"

// FLTK keeps its input context here; it names it in no header.
extern XIC fl_xim_ic;

namespace {

void MenuWindowCloses(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  if (!fl_xim_ic) return state.SkipWithError("no input method on this display");
  if (state.range(0) == 1) quorix::spare_own_windows_the_input_method_test();
  for (auto _ : state) {
    state.PauseTiming();
    Fl_Menu_Window menu(10, 10, 120, 80);
    menu.end();
    menu.set_override();
    bench::show_and_draw(menu);
    Fl::check();
    state.ResumeTiming();
    menu.hide();
    XSync(fl_display, False);
    Fl::check();
  }
}
BENCHMARK(MenuWindowCloses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
