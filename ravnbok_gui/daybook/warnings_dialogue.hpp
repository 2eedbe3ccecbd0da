// The question put before a posting whose check found things that are
// allowed but look like mistakes: the warnings in a scrolling text, and
// whether the entries are meant as typed. Only "&Ja, det er meningen!"
// answers yes; Esc, the other button and the close box answer no.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl_Text_Buffer.H>
#include <gsl/pointers>

#include "ravnbok_gui_base/dialogue_window.hpp"

class Fl_Text_Display;

namespace quorix {

class Warnings_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* title = u8"Ravnbok fandt mulige fejltagelser i kassekladden";
  static constexpr char8_t const* accept_label = u8"&Ja, det er meningen!";
  static constexpr char8_t const* reject_label = u8"Hov - det er en fejl! (Esc)";

  // Sets *go_on to false at once.
  Warnings_dialogue(std::string const& warnings, gsl::not_null<bool*> go_on);
  ~Warnings_dialogue() override;

  void ignore_warnings();

private:
  gsl::not_null<bool*> go_on;
  Fl_Text_Buffer buffer{0, 1024};
  Fl_Text_Display* text_display = nullptr;
  std::function<void()> ignore_action;
  std::function<void()> close_action;
};

}  // namespace quorix
