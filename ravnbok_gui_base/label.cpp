/*
 * Puts UTF-8 text into FLTK boxes and lets one kind of box react to a key. The callback slot links
 * the two halves of that: a constructor fills it when there is an action, and handle() fires only
 * when it has been filled.
 */
#include "ravnbok_gui_base/label.hpp"

#include <FL/Fl.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix {

Label::Label(int x, int y, int w, int h, std::u8string const& text, Fl_Align align_) : Fl_Box(x, y, w, h)
{
  align(align_);
  if (!text.empty()) set_value(text);
}

void Label::set_value(std::u8string const& text)
{
  // copy_label() gives the widget its own copy, so the caller's string may go away afterwards.
  if (text.empty())
    label(nullptr);
  else
    copy_label(as_charptr(text.c_str()));
}

void Label::reset() { set_value({}); }

White_label::White_label(int x, int y, int w, int h, std::u8string const& text, Fl_Align align_)
    : Label(x, y, w, h, text, align_)
{
  color(look_and_feel.background2);
  labelcolor(look_and_feel.foreground);
  box(FL_BORDER_BOX);
}

Active_label::Active_label(int x, int y, int w, int h, std::u8string const& text, std::function<void()>* action,
                           int shortcut_, Fl_Align align_)
    : Label(x, y, w, h, text, align_), shortcut_key(shortcut_)
{
  if (action) callback(common_callbacks::general, action);
}

Active_label::Active_label(int x, int y, int w, int h, std::u8string const& text, Fl_Align align_, int shortcut_)
    : Active_label(x, y, w, h, text, static_cast<std::function<void()>*>(nullptr), shortcut_, align_)
{
}

Active_label::Active_label(int x, int y, int w, int h, std::u8string const& text, std::function<void()> action,
                           int shortcut_, Fl_Align align_)
    : Active_label(x, y, w, h, text, static_cast<std::function<void()>*>(nullptr), shortcut_, align_)
{
  // Moved into the member first, because the callback keeps a pointer and the parameter dies when
  // the constructor returns.
  own_action = std::move(action);
  callback(common_callbacks::general, &own_action);
}

int Active_label::handle(int event)
{
  // Without an action the callback is still FLTK's default one, and the key is left for other
  // widgets.
  if (event == FL_SHORTCUT && shortcut_key != 0 && callback() != Fl_Widget::default_callback &&
      Fl::test_shortcut(shortcut_key)) {
    do_callback();
    return 1;
  }
  return Label::handle(event);
}

}  // namespace quorix
