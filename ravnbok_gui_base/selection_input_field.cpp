/*
 * Joins a text part and a "..." button into one input field. The text lives only in the text part,
 * to which the value, raw text, reset and colour calls are forwarded. The button and F2 both go
 * through open_selection_window, which tests the read-only flag before a derived class shows its
 * window. That class hands its pick to take_pick, which stores it and tells the owner.
 */
#include "ravnbok_gui_base/selection_input_field.hpp"

#include <FL/Fl.H>

#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

selection_input_field::selection_input_field(int x, int y, int w, int h, std::function<void()>* action)
    : generic_input_field(x, y, w, h, action), selection_action([this] { open_selection_window(); })
{
  begin();
  // The button is a square of side h and the text gets the rest: a field 200 wide and 25 high has
  // 175 for the text and the button at x + 175.
  field = add_widget<any_input_field>(x, y, w - h, h, &notifier).get();
  button = add_widget<Button>(x + w - h, y, h, h, u8"...", &selection_action).get();
  // Tab leaves the field, also as a table's editor: the button answers the
  // mouse and F2 opens the same window.
  button->clear_visible_focus();
  // With no resizable child, FLTK does not scale the two parts; resize() lays them out with the
  // same split as here.
  resizable(nullptr);
  end();
}

void selection_input_field::open_selection_window()
{
  // A read-only field keeps its text: it takes no pick.
  if (readonly) return;
  show_selection_window();
}

void selection_input_field::take_pick(std::u8string const& picked)
{
  if (!picked.empty()) {
    // The text is set before the owner is told, so an owner that reads the field when notified
    // gets the pick.
    set_value(picked);
    notify();
  }
  field->take_focus();
}

int selection_input_field::handle(int event)
{
  // F2 is taken before the group passes the event to its children, and it counts as handled even
  // when the field is read-only.
  if (event == FL_KEYBOARD && Fl::event_key() == FL_F + 2) {
    open_selection_window();
    return 1;
  }
  if (event == FL_FOCUS) return field->take_focus();
  return Fl_Group::handle(event);
}

void selection_input_field::resize(int x, int y, int w, int h)
{
  Fl_Group::resize(x, y, w, h);
  field->resize(x, y, w - h, h);
  button->resize(x + w - h, y, h, h);
}

std::u8string selection_input_field::get_value() const { return field->get_value(); }

void selection_input_field::set_value(std::u8string const& text) { field->set_value(text); }

void selection_input_field::reset() { field->reset(); }

std::u8string selection_input_field::raw(std::u8string const& text) const { return field->raw(text); }

std::u8string selection_input_field::raw() const { return field->raw(); }

void selection_input_field::color(unsigned colour_value) { field->color(colour_value); }

int selection_input_field::width_for_value() const { return field->width_for_value() + button->w(); }

void selection_input_field::set_readonly(bool readonly_)
{
  // The flag is kept here as well because deactivating the button stops the mouse but not F2.
  readonly = readonly_;
  field->set_readonly(readonly);
  if (readonly)
    button->deactivate();
  else
    button->activate();
}

}  // namespace quorix
