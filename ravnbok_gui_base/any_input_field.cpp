#include "ravnbok_gui_base/any_input_field.hpp"

#include <typeinfo>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Table.H>

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr int max_code_points = 256;

// The parts are made at a fixed size first and the whole field is resized
// after: the input box then follows the field as its resizable child.
constexpr int first_width = 100;
constexpr int first_height = 30;

// One line has no line above or below it: in a table's cell, Up and Down go
// on to the table, which ends the edit and moves its cursor as Tab does.
// FLTK's input keeps them, so the edit stayed open.
class Field_input : public Fl_Input {
public:
  using Fl_Input::Fl_Input;

  int handle(int event) override
  {
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down) && in_table()) return 0;
    return Fl_Input::handle(event);
  }

private:
  bool in_table() const
  {
    for (auto const* group = parent(); group; group = group->parent())
      if (dynamic_cast<Fl_Table const*>(group)) return true;
    return false;
  }
};

gsl::not_null<Fl_Input*> make_input(Fl_Group& field, int x, int y, std::function<void()>* notifier)
{
  field.begin();
  auto const input = add_widget<Field_input>(x, y, first_width, first_height);
  input->box(FL_BORDER_BOX);
  input->callback(common_callbacks::general, notifier);
  field.end();
  return input;
}

}  // namespace

any_input_field::any_input_field(int x, int y, int w, int h, std::function<void()>* action)
    : generic_input_field(x, y, first_width, first_height, action), input(make_input(*this, x, y, &notifier))
{
  resizable(input);
  resize(x, y, w, h);
}

int any_input_field::handle(int event)
{
  if (event == FL_FOCUS) return input->take_focus();
  return Fl_Group::handle(event);
}

std::u8string any_input_field::get_value() const
{
  char const* const text = input->value();
  return sanitize::general(sanitize::copy_valid_utf8(text ? text : "", max_code_points), max_code_points);
}

void any_input_field::set_value(std::u8string const& text)
{
  input->value(as_charptr(sanitize::general(text, max_code_points).c_str()));
}

void any_input_field::reset() { input->value(""); }

void any_input_field::color(unsigned colour_value)
{
  input->color(colour_value);
  input->redraw();
  Fl_Group::color(colour_value);
}

void any_input_field::colour(Colour_set s)
{
  color(s.background);
  input->textcolor(s.foreground);
  redraw();
}

void any_input_field::set_readonly(bool readonly) { input->readonly(readonly); }

bool any_input_field::keeps_text_as_is() const { return typeid(*this) == typeid(any_input_field); }

}  // namespace quorix
