// The display of the benchmarks that draw: opened once with the program's
// look and feel; false without one (run them under xvfb-run). A window is
// drawn only once the X server has exposed it, and its drawing is done only
// once the server has carried it out: benchmarks that draw use the two
// helpers below, or they time nothing but the marking of damage.
#pragma once

#include <cstdlib>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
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

}  // namespace bench
