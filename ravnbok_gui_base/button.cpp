/*
 * Builds the form buttons on Fl_Button: the Button constructors set the copied label, the callback
 * and the key, and the derived classes mostly just supply a label and a key. Events pass through
 * button_keys, so that a button with its own key also answers its underlined letter. FLTK is given
 * only a pointer to the action, which therefore has to stay where it is.
 */
#include "ravnbok_gui_base/button.hpp"

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {

bool button_keys::is_label_letter_instead_of_key(Fl_Button& button, int event)
{
  // The own key is tested first and must not match; test_shortcut() without arguments then tests
  // the letter in the label. For "&Gem" with the key F10, G gives true and F10 gives false.
  return event == FL_SHORTCUT && button.shortcut() != 0 && !Fl::test_shortcut(button.shortcut()) &&
         button.test_shortcut();
}

Button::Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action, int shortcut_)
    : Fl_Button(x, y, w, h)
{
  copy_label(as_charptr(label.c_str()));
  if (action) callback(common_callbacks::general, action);
  if (shortcut_ != 0) shortcut(shortcut_);
}

// The step through unsigned char keeps the key positive where char is signed: 0xE6 becomes 230,
// not -26.
Button::Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action, char shortcut_)
    : Button(x, y, w, h, label, action, static_cast<int>(static_cast<unsigned char>(shortcut_)))
{
}

Button::Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()> action, int shortcut_)
    : Button(x, y, w, h, label, static_cast<std::function<void()>*>(nullptr), shortcut_)
{
  // The callback needs the address of the member, not of the parameter, which is gone when the
  // constructor returns.
  own_action = std::move(action);
  callback(common_callbacks::general, &own_action);
}

int Button::handle(int event)
{
  return button_keys::answer_key_and_label_letter(*this, event, [this](int e) { return Fl_Button::handle(e); });
}

// 13 is the carriage return character, which Enter gives.
Return_button::Return_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action)
    : Button(x, y, w, h, label, action, 13)
{
}

Return_button::Return_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()> action)
    : Button(x, y, w, h, label, std::move(action), 13)
{
}

OK_button::OK_button(int x, int y, int w, int h, std::function<void()>* action)
    : Return_button(x, y, w, h, default_label, action)
{
}

Cancel_button::Cancel_button(int x, int y, int w, int h, std::function<void()>* action)
    : Cancel_button(x, y, w, h, default_label, action)
{
}

// The cast selects the int constructor; the key code does not fit in a char.
Cancel_button::Cancel_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action)
    : Button(x, y, w, h, label, action, static_cast<int>(FL_Escape))
{
}

std::u8string Print_button::default_label() { return command_key_text(u8"Udskriv (⌘P)"); }

Print_button::Print_button(int x, int y, int w, int h, std::function<void()>* action, std::u8string const& label)
    : Button(x, y, w, h, label, action, command_key('p'))
{
}

}  // namespace quorix
