// A small modal dialogue that edits one line of text, such as the name of a
// file: OK stores the edited text in the caller's string, Fortryd leaves it
// as it was.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

class any_input_field;

class Short_text_dialogue : public Dialogue_window {
public:
  // The field starts with the text and has the focus.
  Short_text_dialogue(std::u8string& text, std::u8string const& title);
  ~Short_text_dialogue() override;

  void ok_action();

  any_input_field* get_field() const { return field; }

private:
  std::u8string& text;
  any_input_field* field = nullptr;
  std::function<void()> ok;
  std::function<void()> cancel;
};

}  // namespace quorix
