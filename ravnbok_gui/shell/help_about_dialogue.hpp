// The about box: one scrolling text, switched between the version with the
// terms of use and the libraries' notices, and the version history. Both
// texts are read from the installation once, when the box is made.
#pragma once

#include <functional>

#include <FL/Fl_Text_Buffer.H>

#include "ravnbok_gui_base/dialogue_window.hpp"

class Fl_Text_Display;

namespace quorix {

class Ravnbok_installation_files;

class Help_about_dialogue : public Dialogue_window {
public:
  explicit Help_about_dialogue(Ravnbok_installation_files const& installation_files);
  ~Help_about_dialogue() override;

  void about();
  void history();
  // The display lets go of its buffer first: the buffers die before it.
  void hide() override;

  Fl_Text_Display* display() const { return text_display; }

private:
  Fl_Text_Buffer about_buffer{0, 1024};
  Fl_Text_Buffer history_buffer{0, 1024};
  Fl_Text_Display* text_display = nullptr;
  std::function<void()> about_action;
  std::function<void()> history_action;
  std::function<void()> close_action;
};

}  // namespace quorix
