// A value shown as a white label that becomes an input field while the user
// edits it: the focus arriving from outside opens the input part, the focus
// leaving for outside shows the label again. A read-only one stays a label.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/label.hpp"

namespace quorix {

class Display_and_input_field_base : public generic_input_field {
public:
  Display_and_input_field_base(int x, int y, int w, int h, std::function<void()>* action);

  virtual void show_input_field(std::u8string const& text) = 0;
  virtual void hide_input_field() = 0;

  int handle(int event) override;
  void set_readonly(bool readonly) override;

  void hide_display_and_show_input_field(std::u8string const& text);
  void hide_input_field_and_show_display();
  // Shows the display with the text; the editing state stays as it is.
  void set_display_value(std::u8string const& text);

  bool is_input_shown() const { return input_shown; }
  White_label& get_display() const { return *display; }

protected:
  White_label* display = nullptr;
  bool readonly = false;
  bool input_shown = false;
};

}  // namespace quorix
