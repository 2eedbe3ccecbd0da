#include "ravnbok_gui_base/generic_input_field.hpp"

#include "ravnbok_gui_base/common_callbacks.hpp"

namespace quorix {

generic_input_field::generic_input_field(int x, int y, int w, int h, std::function<void()>* action)
    : Fl_Group(x, y, w, h), notifier([this] { notify(); })
{
  when(FL_WHEN_NEVER);
  if (action) callback(common_callbacks::general, action);
  end();
}

bool generic_input_field::is_valid(std::u8string const&) const { return true; }

bool generic_input_field::is_valid() const { return is_valid(get_value()); }

bool generic_input_field::is_empty() const { return raw().empty(); }

std::u8string generic_input_field::raw(std::u8string const& text) const { return text; }

std::u8string generic_input_field::raw() const { return raw(get_value()); }

std::u8string generic_input_field::canonical(std::u8string const& text) const { return raw(text); }

std::u8string generic_input_field::canonical() const { return canonical(get_value()); }

std::u8string generic_input_field::friendly(std::u8string const& text) const { return canonical(text); }

std::u8string generic_input_field::friendly() const { return friendly(get_value()); }

Table_display_element generic_input_field::display_element(std::u8string const& text, bool valid) const
{
  auto raw_form = raw(text);
  bool const empty = raw_form.empty();
  return {valid, empty, std::move(raw_form), canonical(text), friendly(text)};
}

bool generic_input_field::keeps_text_as_is() const { return false; }

bool generic_input_field::reads_text_alone() const { return false; }

int generic_input_field::width_for_value() const { return w(); }

void generic_input_field::color(unsigned colour_value) { Fl_Group::color(colour_value); }

void generic_input_field::colour(unsigned colour_value) { color(colour_value); }

void generic_input_field::colour(Colour_set s) { color(s.background); }

void generic_input_field::notify()
{
  // Outside every window the field goes with a view or dialogue being
  // destroyed: FLTK takes a group's children out before deleting them and
  // moves the focus on meanwhile, which ends a pending edit. The owner's
  // action may be gone already.
  if (!window()) return;
  if (callback() != default_callback) do_callback();
}

}  // namespace quorix
