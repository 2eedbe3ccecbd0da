// The dialogue in which an internal or recoverable error is shown: a
// resizable window with the text in a scrolling display and one "OK (Enter)"
// button. Only the display grows with the window.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl_Text_Buffer.H>

#include "ravnbok_gui_base/dialogue_window.hpp"

class Fl_Text_Display;

namespace quorix {

class Error_dialogue : public Dialogue_window {
public:
  Error_dialogue(std::u8string const& title, std::u8string const& text);
  ~Error_dialogue() override;

  Fl_Text_Display* display() const { return text_display; }

private:
  Fl_Text_Buffer buffer{0, 1024};
  Fl_Text_Display* text_display = nullptr;
  std::function<void()> close_action;
};

}  // namespace quorix
