// Keys that X delivered to a dialogue's window which FLTK has destroyed by
// the time it reads them.
#include "ravnbok_gui_base/platform.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/keysym.h>

namespace quorix {
namespace {

// The keys of the menus' shortcuts: Ctrl or Alt held, or a function key.
bool shortcut_key(XKeyEvent const& key)
{
  if ((key.state & (ControlMask | Mod1Mask)) != 0) return true;
  auto copy = key;
  auto const symbol = XLookupKeysym(&copy, 0);
  return symbol >= XK_F1 && symbol <= XK_F35;
}

// Escape that closes a dialogue and Ctrl+N typed right after reach the
// program in one batch, both for the dialogue's window: FLTK destroys the
// window for the Escape and then drops the Ctrl+N, whose window it no
// longer knows. Such a key goes on to the window that has the keyboard
// now, as it would have a moment later.
int key_for_a_closed_window(void* event, void*)
{
  auto const& x = *static_cast<XEvent const*>(event);
  if (x.type != KeyPress || fl_find(x.xkey.window) || !shortcut_key(x.xkey)) return 0;
  auto* const now = Fl::modal() ? Fl::modal() : Fl::first_window();
  if (!now || !now->shown()) return 0;
  XEvent moved = x;
  moved.xkey.window = fl_xid(now);
  fl_handle(moved);
  // FLTK reads the event being handled through this until the next comes.
  fl_xevent = &x;
  return 1;
}

}  // namespace

void pass_on_keys_for_closed_dialogues()
{
  static bool const installed = [] {
    Fl::add_system_handler(key_for_a_closed_window, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace quorix
