// The display of the benchmarks that draw: FLTK connected to the X server
// that DISPLAY names, with the program's measured look and feel. Without a
// DISPLAY such a benchmark is skipped.
#pragma once

#include <cstdlib>

#include <FL/x.H>

#include "ravnbok_gui_base/look_and_feel.hpp"

namespace bench {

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
