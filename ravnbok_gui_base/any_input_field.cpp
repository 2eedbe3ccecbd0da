#include "ravnbok_gui_base/any_input_field.hpp"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <typeinfo>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Table.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include "quorix/logging.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr int max_code_points = 256;

// FLTK's input box, but a paste reads the clipboard through the platform
// layer (FLTK 1.3's own reading crashes on a large one), and a text larger
// than the box holds is refused whole where FLTK would cut it.
class Input_box : public Fl_Input {
public:
  using Fl_Input::Fl_Input;

  int handle(int event) override
  {
    switch (event) {
    case FL_KEYBOARD:
      if (is_paste_key()) return paste(Paste_source::clipboard);
      // One line has no line above or below it: in a table's cell, Up and
      // Down go on to the table, which ends the edit and moves its cursor as
      // Tab does. FLTK's input keeps them, so the edit stayed open.
      if ((Fl::event_key() == FL_Up || Fl::event_key() == FL_Down) && in_table()) return 0;
      break;
    case FL_RELEASE:
      if (Fl::event_button() != FL_MIDDLE_MOUSE) break;
      // As FLTK does: the release picks no word as a double click.
      Fl::event_is_click(0);
      paste(Paste_source::primary_selection);
      if (readonly()) do_callback();
      return 1;
    case FL_PASTE:
      if (!readonly() && !fits_pasted_text()) {
        logging::Log_debug() << "paste refused: " << Fl::event_length() << " bytes do not fit the field";
        alert(paste_error_title, too_long_text);
        return 1;
      }
      break;
    default:
      break;
    }
    return Fl_Input::handle(event);
  }

private:
  static constexpr char8_t const* too_long_text = u8"Teksten i udklipsholderen er for lang til feltet.";

  int paste(Paste_source source)
  {
    if (readonly()) {
      fl_beep();
      return 1;
    }
    paste_or_tell(*this, source);
    return 1;
  }

  bool in_table() const
  {
    for (auto const* group = parent(); group; group = group->parent())
      if (dynamic_cast<Fl_Table const*>(group)) return true;
    return false;
  }

  // What FLTK would insert: a one-line box drops trailing blanks and line
  // ends.
  bool fits_pasted_text() const
  {
    char const* const text = Fl::event_text();
    std::string_view pasted(text ? text : "", text ? static_cast<std::size_t>(Fl::event_length()) : 0);
    if (input_type() != FL_MULTILINE_INPUT)
      while (!pasted.empty() && std::isspace(static_cast<unsigned char>(pasted.back()))) pasted.remove_suffix(1);
    auto const replaced = static_cast<std::size_t>(std::abs(position() - mark()));
    return static_cast<std::size_t>(size()) - replaced + pasted.size() <= static_cast<std::size_t>(maximum_size());
  }
};

// The parts are made at a fixed size first and the whole field is resized
// after: the input box then follows the field as its resizable child.
constexpr int first_width = 100;
constexpr int first_height = 30;

gsl::not_null<Fl_Input*> make_input(Fl_Group& field, int x, int y, std::function<void()>* notifier)
{
  field.begin();
  auto const input = add_widget<Input_box>(x, y, first_width, first_height);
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

int any_input_field::width_for_value() const
{
  fl_font(input->textfont(), input->textsize());
  char const* const text = input->value();
  // FLTK's input leaves its box's frame, a pixel on either side of the text
  // and room for the insertion cursor after it.
  constexpr int beside_text = 6;
  return static_cast<int>(fl_width(text ? text : "")) + Fl::box_dw(input->box()) + beside_text;
}

bool any_input_field::keeps_text_as_is() const { return typeid(*this) == typeid(any_input_field); }

void any_input_field::report_every_change() { input->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE_ALWAYS); }

}  // namespace quorix
