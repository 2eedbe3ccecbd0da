/*
 * Swaps a label and an input part as the focus enters and leaves the field. The focus events in
 * handle decide, and input_shown keeps a move of the focus inside the field from swapping
 * anything. Derived classes supply the input part.
 */
#include "ravnbok_gui_base/display_and_input_field_base.hpp"

#include <FL/Fl.H>

#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Display_and_input_field_base::Display_and_input_field_base(int x, int y, int w, int h, std::function<void()>* action)
    : generic_input_field(x, y, w, h, action)
{
  begin();
  when(FL_WHEN_NEVER);
  display = add_widget<White_label>(x, y, w, h).get();
  resizable(nullptr);
  end();
}

int Display_and_input_field_base::handle(int event)
{
  switch (event) {
  case FL_FOCUS:
    // While the focus arrives, FLTK still names the widget that had it.
    if (!readonly && !contains(Fl::focus()) && !input_shown) hide_display_and_show_input_field(u8"");
    return 1;
  case FL_UNFOCUS:
    // While the focus leaves, FLTK already names the widget that gets it.
    if (!contains(Fl::focus()) && input_shown) hide_input_field_and_show_display();
    return 1;
  case FL_PUSH:
    // Focus first: this opens the input part before the group passes the click on to its children.
    take_focus();
    return Fl_Group::handle(event);
  default:
    return Fl_Group::handle(event);
  }
}

// Looked at when the focus arrives, so an input part already open stays open.
void Display_and_input_field_base::set_readonly(bool readonly_) { readonly = readonly_; }

void Display_and_input_field_base::hide_display_and_show_input_field(std::u8string const& text)
{
  // Set first, so that a focus event raised by show_input_field does not open the input again.
  input_shown = true;
  display->hide();
  show_input_field(text);
}

void Display_and_input_field_base::hide_input_field_and_show_display()
{
  input_shown = false;
  hide_input_field();
  display->show();
}

void Display_and_input_field_base::set_display_value(std::u8string const& text)
{
  hide_input_field();
  display->show();
  display->set_value(text);
}

}  // namespace quorix
