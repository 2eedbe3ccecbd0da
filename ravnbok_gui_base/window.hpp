// The windows every window of the program is made of: Window, a window with
// a title of its own (the main window is one), and Timed_modal_window, a
// modal window that may close itself after a time-out and that wakes its
// nested event loop at least ten times a second, so the loop can poll a
// worker's flag.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <FL/Fl_Window.H>

namespace quorix {

class Window : public Fl_Window {
public:
  Window(int w, int h, std::u8string_view title);

  // The title is copied: the caller's text need not outlive the window.
  void set_window_title(std::u8string_view title);
  void set_window_title(char8_t const* title);
  void set_window_title(std::u8string const& title);

protected:
  // As FLTK draws a window, but without its background under the tables it
  // shows: a table paints every pixel of its box itself.
  void draw() override;
};

class Timed_modal_window : public Window {
public:
  // A time-out of 0 or less arms no auto-close; the keep-alive tick is armed
  // whatever it is.
  Timed_modal_window(int w, int h, std::u8string_view title, double timeout_seconds);
  // A window destroyed without being hidden (never shown, say) leaves no
  // time-out behind that would call into it.
  ~Timed_modal_window() override;

  // Removes both time-outs, then hides.
  void hide() override;
  // Arms the 0.1-second tick again.
  virtual void keepalive();

protected:
  std::function<void()> close_action;
  std::function<void()> keepalive_action;

private:
  void remove_timeouts();
};

}  // namespace quorix
