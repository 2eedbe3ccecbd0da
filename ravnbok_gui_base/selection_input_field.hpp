// A field that names a record (an account, a product, ...): a text part the
// user types the record's number, name or shortcut into, and a square "..."
// button at its right end that, like F2, opens a window to pick the record
// from. A pick replaces the text and tells the owner as typing does. A
// read-only field opens no window.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"

namespace quorix {

class selection_input_field : public generic_input_field {
public:
  selection_input_field(int x, int y, int w, int h, std::function<void()>* action);

  // Opens the record's selection window and takes the pick.
  virtual void show_selection_window() = 0;

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;
  std::u8string get_value() const override;
  void set_value(std::u8string const& text) override;
  void reset() override;
  using generic_input_field::raw;
  std::u8string raw(std::u8string const& text) const override;
  std::u8string raw() const override;
  using generic_input_field::colour;
  void color(unsigned colour_value) override;
  void set_readonly(bool readonly) override;
  // The text's width and the button's.
  int width_for_value() const override;
  bool is_readonly() const { return readonly; }

  any_input_field& text_field() const { return *field; }
  Button& selection_button() const { return *button; }

protected:
  // A non-empty pick becomes the text and is told to the owner; the field
  // has the focus again either way.
  void take_pick(std::u8string const& picked);

  any_input_field* field = nullptr;
  Button* button = nullptr;
  std::function<void()> selection_action;

private:
  void open_selection_window();

  bool readonly = false;
};

}  // namespace quorix
