// The display of the benchmarks that draw: opened once with the program's
// look and feel; false without one (run them under xvfb-run).
#pragma once

#include <cstdlib>

#include <FL/x.H>

#include "quorix/non_negative_double.hpp"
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

}  // namespace bench
