// How the program is closed from outside under X11 with FLTK 1.3: a menu
// open when the close comes, the window manager's close that FLTK drops
// while one is or while a drag runs, a close asked for while a file chooser
// is up, and the X server that goes away under the program, also once the
// desktop's file chooser has started GTK.
#include "ravnbok_gui_base/platform.hpp"

#include <clocale>
#include <deque>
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

// FLTK's grab while a drag runs: in no header, but exported.
extern int (*fl_local_grab)(int);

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
// the menu has been handled), while another menu opens meanwhile, and
// until a drag is let go of, the close waits.
constexpr double menu_check_seconds = 0.05;

// Windows whose close waits, in the order the closes came: each is
// delivered a turn after the one before, as the window manager's came one
// after the other, so that a dialogue closed first has left its loop.
std::deque<std::unique_ptr<Fl_Widget_Tracker>> closes_waiting;

void deliver_close(void*)
{
  if (close_open_menu() || drag_under_way()) {
    Fl::repeat_timeout(menu_check_seconds, deliver_close);
    return;
  }
  auto const window = std::move(closes_waiting.front());
  closes_waiting.pop_front();
  if (!closes_waiting.empty()) Fl::repeat_timeout(menu_check_seconds, deliver_close);
  if (window->deleted()) return;
  // As FLTK delivers it with no menu open: a dialogue keeps the windows
  // under it open.
  Fl::handle(FL_CLOSE, static_cast<Fl_Window*>(window->widget()));
}

// FLTK 1.3 drops the window manager's WM_DELETE_WINDOW while a menu holds
// the pointer and keyboard, or a drag runs: the menu closes, and the close
// reaches its window once the menu's loop has returned or the drag has
// ended.
int close_under_a_menu_or_drag(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if (x.type != ClientMessage || (!Fl::grab() && !drag_under_way())) return 0;
  // Interned by FLTK when it opened the display: Xlib answers from its cache.
  if (x.xclient.message_type != XInternAtom(fl_display, "WM_PROTOCOLS", False) ||
      static_cast<Atom>(x.xclient.data.l[0]) != XInternAtom(fl_display, "WM_DELETE_WINDOW", False))
    return 0;
  auto* const window = fl_find(x.xclient.window);
  if (!window || (!close_open_menu() && !drag_under_way())) return 0;
  if (closes_waiting.empty()) Fl::add_timeout(menu_check_seconds, deliver_close);
  closes_waiting.push_back(std::make_unique<Fl_Widget_Tracker>(window));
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

// A close asked for from outside, polled on the GUI thread.
std::function<bool()> close_asked;

// GLib's and GTK's calls, found as FLTK finds them: it loads both with
// their symbols global and links neither.
struct Gtk_calls {
  using Object = void*;
  struct List {
    Object data;
    List* next;
    List* previous;
  };
  unsigned (*add_timeout)(unsigned milliseconds, int (*call)(void*), void* data);
  int (*remove_source)(unsigned id);
  List* (*toplevels)();
  void (*free_list)(List*);
  Object (*add_reference)(Object);
  void (*drop_reference)(Object);
  unsigned long (*dialog_type)();
  int (*is_a)(Object, unsigned long type);
  int (*visible)(Object);
  void (*respond)(Object, int response);
};

template <typename Call>
bool find(Call& call, char const* name)
{
  call = reinterpret_cast<Call>(::dlsym(RTLD_DEFAULT, name));
  return call != nullptr;
}

Gtk_calls const* gtk_calls()
{
  static std::optional<Gtk_calls> const calls = []() -> std::optional<Gtk_calls> {
    Gtk_calls c{};
    bool const found = find(c.add_timeout, "g_timeout_add") && find(c.remove_source, "g_source_remove") &&
                       find(c.toplevels, "gtk_window_list_toplevels") && find(c.free_list, "g_list_free") &&
                       find(c.add_reference, "g_object_ref") && find(c.drop_reference, "g_object_unref") &&
                       find(c.dialog_type, "gtk_dialog_get_type") && find(c.is_a, "g_type_check_instance_is_a") &&
                       find(c.visible, "gtk_widget_get_visible") && find(c.respond, "gtk_dialog_response");
    if (!found) return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// GTK's answer of its Cancel button, which FLTK reports as cancelled.
constexpr int gtk_response_cancel = -6;
// FLTK 1.3 runs none of its time-outs or descriptors while GTK's chooser
// is up, so a close asked for cannot begin there: GTK's loop looks for it
// this often.
constexpr unsigned close_check_milliseconds = 100;

// Every dialogue of GTK's up, the chooser and any question it asks, is
// answered as its Cancel, and again at the next turn should the answer
// come before FLTK listens for it (while the chooser is being mapped).
int cancel_desktop_dialogues_once_asked(void*)
{
  auto const* const gtk = gtk_calls();
  if (!close_asked || !close_asked()) return 1;
  auto* const toplevels = gtk->toplevels();
  // Held, as an answer may destroy a window further on in the list.
  for (auto* window = toplevels; window; window = window->next) gtk->add_reference(window->data);
  for (auto* window = toplevels; window; window = window->next)
    if (gtk->is_a(window->data, gtk->dialog_type()) && gtk->visible(window->data))
      gtk->respond(window->data, gtk_response_cancel);
  for (auto* window = toplevels; window; window = window->next) gtk->drop_reference(window->data);
  gtk->free_list(toplevels);
  return 1;
}

}  // namespace

void cancel_file_choosers_when(std::function<bool()> asked) { close_asked = std::move(asked); }

bool file_choosers_are_cancelled() { return close_asked && close_asked(); }

// A drag's loop hands FLTK every event, and drops a close. It ends once the
// button is let go: the drop is the user's, and the close follows it.
bool drag_under_way() { return fl_local_grab != nullptr; }

bool close_open_menu()
{
  auto* const menu = dynamic_cast<Fl_Menu_Window*>(Fl::grab());
  if (!menu) return false;
  send_escape(*menu);
  return true;
}

void pass_on_closes_under_menus_and_drags()
{
  static bool const installed = [] {
    Fl::add_system_handler(close_under_a_menu_or_drag, nullptr);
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
  if (auto const* const gtk = gtk_calls())
    close_check = gtk->add_timeout(close_check_milliseconds, cancel_desktop_dialogues_once_asked, nullptr);
}

Desktop_chooser_guard::~Desktop_chooser_guard()
{
  if (!active) return;
  if (close_check != 0) gtk_calls()->remove_source(close_check);
  // Whatever the chooser may have set meanwhile goes.
  XSetErrorHandler(protocol_errors_outside_chooser);
  XSetIOErrorHandler(connection_errors_outside_chooser);
  std::setlocale(LC_ALL, program_locale.c_str());
  locale_behind_chooser.reset();
}

}  // namespace quorix
