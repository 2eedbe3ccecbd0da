// The display the benchmarks of widgets draw on: the one DISPLAY names
// (run them under xvfb-run), with the program's look and feel at zoom 1.
#pragma once

#include <cstdlib>

#include <FL/x.H>

#include "quorix/non_negative_double.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace bench {

// False without a display: the benchmark then skips.
inline bool have_display()
{
  static bool const opened = [] {
    if (!std::getenv("DISPLAY")) return false;
    fl_open_display();
    quorix::look_and_feel = quorix::program_look_and_feel(quorix::non_negative_double(1.0, quorix::non_negative_double()));
    quorix::look_and_feel.init_fltk_colours();
    return true;
  }();
  return opened;
}

}  // namespace bench
