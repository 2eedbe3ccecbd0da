// The floor for bench/startup_time.sh: an empty FLTK window of the main
// window's class, linked to FLTK as the program is, that ends when closed.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

int main()
{
  Fl_Window window(800, 600, "Ravnbok");
  window.xclass("ravnbok");
  window.show();
  return Fl::run();
}
