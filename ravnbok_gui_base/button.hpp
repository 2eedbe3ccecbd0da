// The buttons of every form. Each copies its label (an "&" marks the
// underlined letter) and calls its action through common_callbacks::general;
// the standard ones carry their standard key: Enter, Escape, Ctrl+P.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

namespace quorix {

namespace button_keys {

// Whether the key of the event is not the button's own key but the letter
// its label underlines.
bool is_label_letter_instead_of_key(Fl_Button& button, int event);

// FLTK's button answers the letter its label underlines ("&Gem notat") only
// when it has no key of its own (F10): for that letter the key is set aside
// while FLTK's handling (`handle`) answers it as a key press.
template <typename Handle>
int answer_key_and_label_letter(Fl_Button& button, int event, Handle const& handle)
{
  if (!is_label_letter_instead_of_key(button, event)) return handle(event);
  int const key = button.shortcut();
  Fl_Widget_Tracker alive(&button);
  button.shortcut(0);
  int const used = handle(event);
  if (alive.exists()) button.shortcut(key);
  return used;
}

}  // namespace button_keys

// Answers its key and the letter its label underlines.
class Button : public Fl_Button {
public:
  // A null action does nothing when pressed; a shortcut of 0 is none. The
  // action must outlive the button.
  Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action, int shortcut = 0);
  Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action, char shortcut);
  // The button keeps its own copy of the action.
  Button(int x, int y, int w, int h, std::u8string const& label, std::function<void()> action, int shortcut = 0);

  int handle(int event) override;

private:
  std::function<void()> own_action;
};

// Answers the Enter key.
class Return_button : public Button {
public:
  Return_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action);
  Return_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()> action);
};

class OK_button : public Return_button {
public:
  static constexpr char8_t const* default_label = u8"OK (Enter)";
  OK_button(int x, int y, int w, int h, std::function<void()>* action = nullptr);
};

// Answers the Escape key.
class Cancel_button : public Button {
public:
  static constexpr char8_t const* default_label = u8"Fortryd (Esc)";
  Cancel_button(int x, int y, int w, int h, std::function<void()>* action);
  Cancel_button(int x, int y, int w, int h, std::u8string const& label, std::function<void()>* action);
};

// Answers Ctrl+P, the Command-P of the Mac.
class Print_button : public Button {
public:
  static std::u8string default_label();
  Print_button(int x, int y, int w, int h, std::function<void()>* action, std::u8string const& label = default_label());
};

}  // namespace quorix
