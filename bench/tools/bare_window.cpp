// The floor for bench/startup_time.sh: a window of the main window's class,
// linked to FLTK as the program is and opening its display as the program
// does, with the program's own source for it (the input method left until
// the first focus or key), holding one Fl_Input with the focus, so that a
// typed key is echoed; it ends when closed. Nothing else of the program's
// libraries is linked: their size and static data would slow the floor.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/platform.hpp"

int main()
{
  quorix::open_display_with_input_method_later();
  Fl_Window window(800, 600, "Ravnbok");
  window.xclass("ravnbok");
  Fl_Input input(100, 100, 300, 30, "Tekst");
  window.end();
  input.take_focus();
  window.show();
  return Fl::run();
}
