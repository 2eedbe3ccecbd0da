// Keys that X delivered to a dialogue's window which FLTK has destroyed by
// the time it reads them.
#include "ravnbok_gui_base/platform.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

// FLTK's own: the window X gives the keyboard to, and the step that moves
// FLTK's focus into it. In no header, but exported.
extern Fl_Window* fl_xfocus;
void fl_fix_focus();

namespace quorix {
namespace {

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
  give_the_keyboard_to(*now);
  XEvent moved = x;
  moved.xkey.window = fl_xid(now);
  fl_handle(moved);
  // FLTK reads the event being handled through this until the next comes.
  fl_xevent = &x;
  return 1;
}

// Of the key X delivered last: FLTK's own pointer to the event it reads
// is left dangling once it has read it.
Key_stamp last_key_stamp;

int note_key_stamp(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if (x.type == KeyPress || x.type == KeyRelease) last_key_stamp = {x.xkey.serial, x.xkey.time};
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

unsigned long next_request_number() { return fl_display ? NextRequest(fl_display) : 0; }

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
