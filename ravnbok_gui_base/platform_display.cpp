// The platform layer's opening of the display, apart from the rest of it:
// the start-time benchmark's bare window opens its display with this very
// file, which needs nothing of the program's own libraries.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/x.H>

namespace quorix {
namespace {

bool input_method_left = false;

// FLTK's description of the screen's visual from its first opening of the
// display, which the second replaces: FLTK may still point into it, so it
// is kept.
XVisualInfo const* first_visual = nullptr;

void no_warning(char const*, ...) {}

void open_left_input_method()
{
  input_method_left = false;
  XSetLocaleModifiers("");
  // FLTK 1.3 opens its input method only as it opens the display. Opened
  // again on the same connection, it keeps its windows and handlers and
  // makes itself a new unmapped helper window; the first, never used, stays
  // until the connection closes.
  first_visual = fl_visual;
  fl_open_display(fl_display);
}

// Stays installed once the method is open: FLTK walks its list of these
// while it calls them. FLTK then handles this event with the method open,
// as it would have.
int open_input_method_at_first_focus_or_key(void* event, void*)
{
  auto const type = static_cast<XEvent const*>(event)->type;
  if (input_method_left && (type == FocusIn || type == KeyPress)) open_left_input_method();
  return 0;
}

// FLTK's windows that were mapped and are not yet destroyed. X numbers a
// client's windows from its own range, so another program's never shows here.
std::vector<Window> own_windows;

int spare_own_windows_the_test(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  // FLTK's own number for the window the event concerns.
  auto const window = x.xany.window;
  if (x.type == MapNotify) {
    if (fl_find(window) && std::find(own_windows.begin(), own_windows.end(), window) == own_windows.end())
      own_windows.push_back(window);
    return 0;
  }
  if (x.type != DestroyNotify) return 0;
  auto const own = std::find(own_windows.begin(), own_windows.end(), window);
  if (own == own_windows.end()) return 0;
  own_windows.erase(own);
  // One FLTK still holds was destroyed from outside: FLTK closes it.
  return fl_find(window) ? 0 : 1;
}

}  // namespace

void spare_own_windows_the_input_method_test()
{
  static bool const installed = [] {
    Fl::add_system_handler(spare_own_windows_the_test, nullptr);
    return true;
  }();
  (void)installed;
}

void open_display_with_input_method_later()
{
  if (fl_display) return;
  // FLTK takes the modifiers from the environment as it opens the display:
  // asked for an input method server that cannot exist, X opens none, at once.
  char const* const user_modifiers = std::getenv("XMODIFIERS");
  std::optional<std::string> const kept =
      user_modifiers ? std::optional<std::string>(user_modifiers) : std::nullopt;
  ::setenv("XMODIFIERS", "@im=ravnbok-later", 1);
  // Its warning that it found no input method.
  auto* const warning = Fl::warning;
  Fl::warning = no_warning;
  fl_open_display();
  Fl::warning = warning;
  if (kept)
    ::setenv("XMODIFIERS", kept->c_str(), 1);
  else
    ::unsetenv("XMODIFIERS");
  input_method_left = true;
  Fl::add_system_handler(open_input_method_at_first_focus_or_key, nullptr);
  spare_own_windows_the_input_method_test();
}

bool open_left_input_method_now()
{
  if (!input_method_left) return false;
  open_left_input_method();
  return true;
}

}  // namespace quorix
