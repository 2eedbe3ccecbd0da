// How the program is closed from outside under X11 with FLTK 1.3: a menu
// open when the close comes, the window manager's close that FLTK drops
// while one is, and the X server that goes away under the program, also
// once the desktop's file chooser has started GTK.
#include "ravnbok_gui_base/platform.hpp"

#include <clocale>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace quorix {
namespace {

// A menu's loop reads Escape from FLTK's event state, as a key press puts
// it there; the event being handled gets its state back after.
void send_escape(Fl_Window& menu)
{
  int const key = Fl::e_keysym;
  int const original_key = Fl::e_original_keysym;
  int const state = Fl::e_state;
  char* const text = Fl::e_text;
  int const length = Fl::e_length;
  static char empty[] = "";
  Fl::e_keysym = Fl::e_original_keysym = FL_Escape;
  Fl::e_state = 0;
  Fl::e_text = empty;
  Fl::e_length = 0;
  menu.handle(FL_KEYBOARD);
  Fl::e_keysym = key;
  Fl::e_original_keysym = original_key;
  Fl::e_state = state;
  Fl::e_text = text;
  Fl::e_length = length;
}

// Until the menu's loop has returned (it does once the event that closed
// the menu has been handled), and while another menu opens meanwhile, the
// close waits.
constexpr double menu_check_seconds = 0.05;

void deliver_close(void* data)
{
  std::unique_ptr<Fl_Widget_Tracker> window(static_cast<Fl_Widget_Tracker*>(data));
  if (window->deleted()) return;
  if (close_open_menu()) {
    Fl::repeat_timeout(menu_check_seconds, deliver_close, window.release());
    return;
  }
  // As FLTK delivers it with no menu open: a dialogue keeps the windows
  // under it open.
  Fl::handle(FL_CLOSE, static_cast<Fl_Window*>(window->widget()));
}

// FLTK 1.3 drops the window manager's WM_DELETE_WINDOW while a menu holds
// the pointer and keyboard: the menu closes, and the close reaches its
// window once the menu's loop has returned.
int close_under_a_menu(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if (x.type != ClientMessage || !Fl::grab()) return 0;
  // Interned by FLTK when it opened the display: Xlib answers from its cache.
  if (x.xclient.message_type != XInternAtom(fl_display, "WM_PROTOCOLS", False) ||
      static_cast<Atom>(x.xclient.data.l[0]) != XInternAtom(fl_display, "WM_DELETE_WINDOW", False))
    return 0;
  auto* const window = fl_find(x.xclient.window);
  if (!window || !close_open_menu()) return 0;
  Fl::add_timeout(menu_check_seconds, deliver_close, new Fl_Widget_Tracker(window));
  return 1;
}

std::function<void()> last_work_without_display;

// The program's locale while GTK's chooser runs in GTK's own.
std::optional<std::string> locale_behind_chooser;

// Xlib calls this once the connection is dead, and ends the process if it
// returns. Anything that reached Xlib again would come back here. It may be
// GTK's connection that is found dead first, while its chooser is up.
int on_display_lost(Display*)
{
  static bool entered = false;
  if (std::exchange(entered, true)) ::_exit(1);
  // The store writes as the program always does, not in the desktop's
  // locale.
  if (locale_behind_chooser) std::setlocale(LC_ALL, locale_behind_chooser->c_str());
  try {
    if (last_work_without_display) last_work_without_display();
  } catch (...) {
  }
  ::_exit(1);
}

// The handlers in place while a chooser is up; a chooser is modal, so one
// guard lives at a time.
XIOErrorHandler connection_errors_outside_chooser = nullptr;
XErrorHandler protocol_errors_outside_chooser = nullptr;

// GTK's locale, once this process has started GTK.
std::optional<std::string> gtk_locale;
// FLTK's handler, which logs an error, for the program's connection; GTK's,
// which ends the process on an error it did not expect, for its own.
XErrorHandler program_protocol_errors = nullptr;
XErrorHandler gtk_protocol_errors = nullptr;

int on_protocol_error(Display* display, XErrorEvent* event)
{
  if (display != fl_display && gtk_protocol_errors) return gtk_protocol_errors(display, event);
  return program_protocol_errors ? program_protocol_errors(display, event) : 0;
}

XErrorHandler protocol_errors_now()
{
  auto const now = XSetErrorHandler(nullptr);
  XSetErrorHandler(now);
  return now;
}

XIOErrorHandler connection_errors_now()
{
  auto const now = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(now);
  return now;
}

std::string locale_now()
{
  char const* const name = std::setlocale(LC_ALL, nullptr);
  return name ? name : "C";
}

// FLTK's chooser loads GTK with its symbols global as it is built, and
// starts it at its first show(): starting it first, which FLTK's start then
// leaves alone, lets the program have its handlers back before any chooser
// of GTK's is up.
bool start_gtk()
{
  using Start = int (*)(int*, char***);
  auto* const start =
      Fl::option(Fl::OPTION_FNFC_USES_GTK) ? reinterpret_cast<Start>(::dlsym(RTLD_DEFAULT, "gtk_init_check")) : nullptr;
  if (!start) return false;
  auto const connection_errors = connection_errors_now();
  auto const protocol_errors = protocol_errors_now();
  int no_arguments = 0;
  start(&no_arguments, nullptr);
  // GTK sets the locale of the environment, which FLTK keeps for its
  // choosers.
  gtk_locale = locale_now();
  if (auto const set_by_gtk = protocol_errors_now(); set_by_gtk != protocol_errors) gtk_protocol_errors = set_by_gtk;
  program_protocol_errors = protocol_errors;
  XSetErrorHandler(on_protocol_error);
  XSetIOErrorHandler(connection_errors);
  return true;
}

}  // namespace

bool close_open_menu()
{
  auto* const menu = dynamic_cast<Fl_Menu_Window*>(Fl::grab());
  if (!menu) return false;
  send_escape(*menu);
  return true;
}

void pass_on_closes_under_menus()
{
  static bool const installed = [] {
    Fl::add_system_handler(close_under_a_menu, nullptr);
    return true;
  }();
  (void)installed;
}

void when_the_display_is_lost(std::function<void()> last_work)
{
  last_work_without_display = std::move(last_work);
  XSetIOErrorHandler(on_display_lost);
}

Desktop_chooser_guard::Desktop_chooser_guard() : program_locale(locale_now())
{
  if (gtk_locale)
    std::setlocale(LC_ALL, gtk_locale->c_str());
  else if (!start_gtk())
    return;
  active = true;
  locale_behind_chooser = program_locale;
  connection_errors_outside_chooser = connection_errors_now();
  protocol_errors_outside_chooser = protocol_errors_now();
}

Desktop_chooser_guard::~Desktop_chooser_guard()
{
  if (!active) return;
  // Whatever the chooser may have set meanwhile goes.
  XSetErrorHandler(protocol_errors_outside_chooser);
  XSetIOErrorHandler(connection_errors_outside_chooser);
  std::setlocale(LC_ALL, program_locale.c_str());
  locale_behind_chooser.reset();
}

}  // namespace quorix
