// The program's hook into FLTK's event delivery. Every event passes
// dispatch, which turns an exception that escaped the program's own widget
// code into the fatal internal error instead of unwinding through FLTK.
// post defers an action until the current callback has returned: a view
// asks the main window to replace it this way, never from inside its own
// callback. GUI thread only; workers wake the GUI thread with Fl::awake.
#pragma once

#include <functional>

class Fl_Window;

namespace quorix {

class Extended_dispatcher {
public:
  // Installed with Fl::event_dispatch.
  static int dispatch(int event, Fl_Window* window);

  // Actions run in the order posted, one per zero-second time-out; an action
  // may post further actions.
  static void post(std::function<void()> action);
  // Whether posted actions wait for their turn.
  static bool actions_pending();

  static void timeout_handler(void* unused);
};

}  // namespace quorix
