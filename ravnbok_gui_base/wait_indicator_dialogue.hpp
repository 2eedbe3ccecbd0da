// The wait box shown while a worker thread runs: a message box whose text
// ends in a line that animates ("....Vent." and so on) three times a second,
// with the one button "Afbryd (Esc)" when the work can be cancelled. It is
// run with run_killable_dialogue on the worker's done flag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

class Wait_indicator_dialogue : public Choice_dialogue {
public:
  Wait_indicator_dialogue(std::u8string const& title, std::u8string const& text, bool cancellable);
  Wait_indicator_dialogue(std::u8string const& title, bool cancellable);
  // A box destroyed without being hidden (its kill flag was already set)
  // leaves no animation time-out behind.
  ~Wait_indicator_dialogue() override;

  int handle(int event) override;
  // Takes only the keys a person aimed at it: what was typed ahead is for
  // the window after it, and its Escape would stop the work.
  void show() override;
  void hide() override;
  // Shows the next frame and arms the next tick.
  virtual void timer_action();

  static constexpr double frame_seconds = 0.3;

private:
  void remove_animation();

  std::u8string text;
  bool cancellable;
  std::int64_t frame = 0;
  std::function<void()> animation_action;
};

}  // namespace quorix
