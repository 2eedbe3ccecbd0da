/*
 * Animates the last line of a message box from a timer. The constructor arms the first tick, each
 * tick shows the next frame and arms another, and hide() or the destructor removes the one
 * pending. FLTK holds the address of animation_action meanwhile, so no tick may outlive the box.
 */
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"

#include <array>

#include <FL/Fl.H>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"

namespace quorix {
namespace {

// Each frame is the one before it turned left by one character; turning the ninth gives the first
// again, so the loop has no jump.
std::array<std::u8string, 9> const frames = {u8".....Vent", u8"....Vent.", u8"...Vent..", u8"..Vent...", u8".Vent....",
                                             u8"Vent.....", u8"ent.....V", u8"nt.....Ve", u8"t.....Ven"};

}  // namespace

Wait_indicator_dialogue::Wait_indicator_dialogue(std::u8string const& title, std::u8string const& text_,
                                                 bool cancellable_)
    : Choice_dialogue(title, text_ + u8"\n" + frames[0], cancellable_ ? u8"Afbryd (Esc)" : u8"", u8"", u8"", nullptr,
                      u8"i", Colour_set{colour::black, colour::white}, -1),
      text(text_),
      cancellable(cancellable_),
      animation_action([this] { timer_action(); })
{
  // timer_action uses text_widget() without a test, so a missing one is reported before the first
  // tick is armed.
  if (!text_widget())
    internal_error("Wait_indicator_dialogue",
                   "the text passed to the ctor is too long to be used in a Wait_indicator_dialogue\n"
                   "'someone' should fix this...");
  Fl::add_timeout(frame_seconds, common_callbacks::timer, &animation_action);
}

Wait_indicator_dialogue::Wait_indicator_dialogue(std::u8string const& title, bool cancellable_)
    : Wait_indicator_dialogue(title, u8"", cancellable_)
{
}

Wait_indicator_dialogue::~Wait_indicator_dialogue() { remove_animation(); }

void Wait_indicator_dialogue::timer_action()
{
  // After frame 8 comes (8 + 1) % 9 = 0.
  frame = (frame + 1) % static_cast<std::int64_t>(frames.size());
  auto* const label = text_widget();
  label->set_value(text + u8"\n" + frames[static_cast<std::size_t>(frame)]);
  label->redraw_label();
  Fl::repeat_timeout(frame_seconds, common_callbacks::timer, &animation_action);
}

// Returning 1 marks the Escape as used, which ends FLTK's search for a taker.
int Wait_indicator_dialogue::handle(int event)
{
  // FLTK closes a window on an Escape that nothing took as a shortcut.
  if (!cancellable && (event == FL_KEYDOWN || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) return 1;
  return Fl_Window::handle(event);
}

void Wait_indicator_dialogue::show()
{
  // Read before the base call, after which shown() is true; a second show() of an open box skips
  // the key set-up.
  bool const showing = !shown();
  Choice_dialogue::show();
  if (showing) takes_only_keys_aimed_at_it(*this);
}

void Wait_indicator_dialogue::hide()
{
  remove_animation();
  Choice_dialogue::hide();
}

void Wait_indicator_dialogue::remove_animation()
{
  // Matches callback and argument together, so other timers on the same callback stay. With
  // nothing pending it does nothing, so hide() and then the destructor may both call it.
  Fl::remove_timeout(common_callbacks::timer, &animation_action);
}

}  // namespace quorix
