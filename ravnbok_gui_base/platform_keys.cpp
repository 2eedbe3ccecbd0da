// Keys that X delivered to a dialogue's window which FLTK has destroyed by
// the time it reads them; when X made each key, and when it showed a window.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

// FLTK's own: the window X gives the keyboard to, and the step that moves
// FLTK's focus into it. In no header, but exported.
extern Fl_Window* fl_xfocus;
void fl_fix_focus();

namespace quorix {
namespace {

// Of the key X delivered last: FLTK's own pointer to the event it reads
// is left dangling once it has read it.
Key_stamp last_key_stamp;

// The key event noted last, to know it again: a key for a closed dialogue
// is noted as it is handed on, and may have been noted before.
struct Noted_key {
  int type = 0;
  unsigned long serial = 0;
  Time time = 0;
  unsigned keycode = 0;
};
Noted_key last_noted;
bool any_key_noted = false;

std::array<unsigned long, 256> releases_of{};
bool repeats_told_apart = false;

// A property of the program's own, changed by nothing but the stamps of a
// window's showing.
Atom showing_stamp = None;

struct Showing {
  Window xid;
  unsigned long request;
  std::optional<std::uint32_t> time;
};
std::vector<Showing> showings;
constexpr std::size_t kept_showings = 8;

void note_key(XKeyEvent const& key)
{
  Noted_key const noted{key.type, key.serial, key.time, key.keycode};
  if (any_key_noted && noted.type == last_noted.type && noted.serial == last_noted.serial &&
      noted.time == last_noted.time && noted.keycode == last_noted.keycode)
    return;
  auto const time = static_cast<std::uint32_t>(key.time);
  auto const pause =
      any_key_noted ? server_time_between(static_cast<std::uint32_t>(last_noted.time), time) : Key_stamp{}.pause;
  any_key_noted = true;
  last_noted = noted;
  auto& releases = releases_of[key.keycode % releases_of.size()];
  if (key.type == KeyRelease) ++releases;
  last_key_stamp = {key.serial, time, pause, key.keycode, releases};
}

void note_showing(XPropertyEvent const& property)
{
  if (property.atom != showing_stamp || showing_stamp == None) return;
  for (auto& showing : showings)
    if (showing.xid == property.window && property.serial >= showing.request && !showing.time)
      showing.time = static_cast<std::uint32_t>(property.time);
}

// Escape that closes a dialogue and the keys typed right after it reach the
// program in one batch, all for the dialogue's window: FLTK destroys the
// window for the Escape and then drops the rest, whose window it no longer
// knows. They go on to the window that has the keyboard now, as they would
// have a moment later; a release as its press, so that no key stays down.
int key_for_a_closed_window(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if ((x.type != KeyPress && x.type != KeyRelease) || fl_find(x.xkey.window)) return 0;
  auto* const now = window_with_the_keyboard();
  if (!now) return 0;
  // Noted here too, whichever of the two handlers FLTK runs first.
  note_key(x.xkey);
  give_the_keyboard_to(*now);
  XEvent moved = x;
  moved.xkey.window = fl_xid(now);
  fl_handle(moved);
  // FLTK reads the event being handled through this until the next comes.
  fl_xevent = &x;
  return 1;
}

int note_key_stamp(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if (x.type == KeyPress || x.type == KeyRelease)
    note_key(x.xkey);
  else if (x.type == PropertyNotify)
    note_showing(x.xproperty);
  return 0;
}

}  // namespace

Fl_Window* window_with_the_keyboard()
{
  if (Fl::modal()) return Fl::modal();
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->shown() && !window->parent() && !window->override()) return window;
  return nullptr;
}

unsigned long request_number_now()
{
  if (!fl_display) return 0;
  auto const number = NextRequest(fl_display);
  XNoOp(fl_display);
  XFlush(fl_display);
  return number;
}

Key_stamp key_event_stamp() { return last_key_stamp; }

void keep_key_stamps()
{
  static bool const installed = [] {
    Fl::add_system_handler(note_key_stamp, nullptr);
    return true;
  }();
  (void)installed;
  // Asked once the display is open: before the first key comes.
  static bool asked = false;
  if (!asked && fl_display) {
    asked = true;
    tell_key_repeats_apart(true);
  }
}

std::int32_t server_time_between(std::uint32_t earlier, std::uint32_t later)
{
  return static_cast<std::int32_t>(later - earlier);
}

bool key_repeats_told_apart() { return repeats_told_apart; }

bool tell_key_repeats_apart(bool told)
{
  if (!fl_display) return false;
  Bool supported = False;
  Bool const detectable = XkbSetDetectableAutoRepeat(fl_display, told ? True : False, &supported);
  repeats_told_apart = told && supported && detectable;
  return repeats_told_apart;
}

unsigned long stamp_the_showing(Fl_Window& window)
{
  if (!fl_display || !window.shown()) return 0;
  auto const xid = fl_xid(&window);
  if (showing_stamp == None) showing_stamp = XInternAtom(fl_display, "_RAVNBOK_SHOWN", False);
  // FLTK 1.3 selects property changes for its windows; should it not, the
  // stamp's answer would never come, and the window would take no key.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(fl_display, xid, &attributes) && !(attributes.your_event_mask & PropertyChangeMask))
    XSelectInput(fl_display, xid, attributes.your_event_mask | PropertyChangeMask);
  std::erase_if(showings, [&](Showing const& s) { return s.xid == xid; });
  // The windows of a few showings back have long gone.
  if (showings.size() >= kept_showings) showings.erase(showings.begin());
  auto const request = NextRequest(fl_display);
  // A change that changes nothing: X still tells it, with its time.
  XChangeProperty(fl_display, xid, showing_stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(fl_display);
  showings.push_back({xid, request, std::nullopt});
  return request;
}

std::optional<std::uint32_t> time_of_the_showing(Fl_Window const& window)
{
  auto const xid = fl_xid(&window);
  if (!xid) return std::nullopt;
  auto const found = std::find_if(showings.begin(), showings.end(), [&](Showing const& s) { return s.xid == xid; });
  return found != showings.end() ? found->time : std::nullopt;
}

void give_the_keyboard_to(Fl_Window& window)
{
  if (Fl::grab()) return;
  auto* const top = window.top_window() ? window.top_window() : &window;
  auto* const keeper = Fl::modal() ? Fl::modal() : top;
  if (keeper->contains(Fl::focus())) return;
  fl_xfocus = top;
  fl_fix_focus();
}

void pass_on_keys_for_closed_dialogues()
{
  static bool const installed = [] {
    Fl::add_system_handler(key_for_a_closed_window, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace quorix
