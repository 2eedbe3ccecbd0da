// The display of the benchmarks that draw: opened once with the program's
// look and feel; false without one (run them under xvfb-run). A window is
// drawn only once the X server has exposed it, and its drawing is done only
// once the server has carried it out: benchmarks that draw use the helpers
// below, or they time nothing but the marking of damage. Each reports the
// grid cells it drew per round ("cells"), so one that draws nothing shows.
#pragma once

#include <chrono>
#include <cstdlib>
#include <utility>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "quorix/non_negative_double.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace bench {

inline bool have_display()
{
  static bool const opened = [] {
    if (!std::getenv("DISPLAY")) return false;
    fl_open_display();
    quorix::look_and_feel =
        quorix::program_look_and_feel(quorix::non_negative_double(1.0, quorix::non_negative_double()));
    quorix::look_and_feel.init_fltk_colours();
    return true;
  }();
  return opened;
}

// Flushes FLTK's damage and waits until the X server has drawn it.
inline void draw_now()
{
  Fl::flush();
  XSync(fl_display, False);
}

// Shows the window, waits for its first expose and draws it.
inline void show_and_draw(Fl_Window& window)
{
  window.show();
  window.wait_for_expose();
  draw_now();
}

// A window as the main window's place for views: shown and exposed, so
// that a view built into it is drawn for real, as when the user switches.
struct Shown_window {
  Fl_Window window;

  Shown_window(int w = quorix::look_and_feel.panel_width, int h = quorix::look_and_feel.panel_height)
      : window(w, h, "bench")
  {
    window.end();
    show_and_draw(window);
  }
};

// Builds the view into the shown window and draws it, as a switch does.
template <typename View, typename... Args>
View* show_view(Fl_Window& window, Args&&... args)
{
  window.begin();
  auto* const view = new View(std::forward<Args>(args)...);
  window.end();
  draw_now();
  return view;
}

// The view goes, as a switch to another view takes it away.
inline void close_view(Fl_Window& window, Fl_Widget* view)
{
  window.remove(view);
  delete view;
  window.redraw();
  draw_now();
}

// Counts the grid cells drawn from its making to the report.
class Cells_drawn {
public:
  // The "cells" counter, per round; a benchmark that drew none fails.
  void report(benchmark::State& state) const
  {
    auto const drawn = quorix::Expanding_input_table::cells_drawn() - start;
    state.counters["cells"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
    if (drawn == 0) state.SkipWithError("nothing was drawn");
  }

private:
  long start = quorix::Expanding_input_table::cells_drawn();
};

// The first round of a benchmark in its process, beside the warm rounds
// Google Benchmark times: run alone in a fresh process
// (--benchmark_filter), a view's first showing, with none of the process's
// memory warm yet. Keep one static per benchmark; time each round with
// round(); report() adds the "first_ms" counter.
class First_round {
public:
  template <typename F>
  void round(F&& work)
  {
    if (taken) {
      work();
      return;
    }
    auto const start = std::chrono::steady_clock::now();
    work();
    milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    taken = true;
  }

  void report(benchmark::State& state) const { state.counters["first_ms"] = milliseconds; }

private:
  bool taken = false;
  double milliseconds = 0;
};

}  // namespace bench
