// The free-text field: an input box filling its group, every text valid and
// its three forms the text itself. The typed fields derive from it.
#pragma once

#include <functional>
#include <string>

#include <gsl/pointers>

#include "ravnbok_gui_base/generic_input_field.hpp"

class Fl_Input;

namespace quorix {

class any_input_field : public generic_input_field {
public:
  // Table columns make their editors at 0, 0, 0, 0 and place them later.
  any_input_field(int x = 0, int y = 0, int w = 0, int h = 0, std::function<void()>* action = nullptr);

  using generic_input_field::colour;

  int handle(int event) override;
  // The typed text as valid UTF-8 of at most 256 code points, without
  // control characters and trimmed.
  std::u8string get_value() const override;
  void set_value(std::u8string const& text) override;
  void reset() override;
  void color(unsigned colour_value) override;
  void colour(Colour_set s) override;
  void set_readonly(bool readonly) override;
  int width_for_value() const override;
  // Only the free-text field itself: a derived field may read its text.
  bool keeps_text_as_is() const override;
  // The owner's action runs at every change of the text and each time the
  // field is left, where it ran only when the field was left changed.
  void report_every_change();

  // The input box inside, for those that move the cursor or type into it.
  Fl_Input& text_input() const { return *input; }

protected:
  gsl::not_null<Fl_Input*> input;
};

}  // namespace quorix
