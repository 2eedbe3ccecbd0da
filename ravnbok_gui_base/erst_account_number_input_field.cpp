/*
 * An input field whose text is checked and shown through the ERST chart. Validation, the canonical
 * form and the friendly form each parse the text afresh as an ERST_number, and the selection
 * window starts from that same number.
 */
#include "ravnbok_gui_base/erst_account_number_input_field.hpp"

#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui_base/erst_account_selection_table.hpp"

namespace quorix {

erst_account_number_input_field::erst_account_number_input_field(int x, int y, int w, int h,
                                                                 std::u8string const& title_,
                                                                 std::function<void()>* action)
    : selection_input_field(x, y, w, h, action), erst_layout(&ERST_layout::get()), title(title_)
{
}

bool erst_account_number_input_field::is_valid(std::u8string const& text) const
{
  ERST_number const number(text);
  return number.is_valid() && erst_layout->get_account_description(number).is_normal_account();
}

std::u8string erst_account_number_input_field::canonical(std::u8string const& text) const
{
  // Text that fails the check is returned unchanged, so the user's typing is not lost.
  return is_valid(text) ? ERST_number(text).to_u8string() : text;
}

std::u8string erst_account_number_input_field::friendly(std::u8string const& text) const
{
  ERST_number const number(text);
  if (!number.is_valid()) return text;
  // A well-formed number may still have no line in the chart; the text then stands as typed.
  auto const line = erst_layout->get_account_description(number);
  return line.is_valid() ? line.get_friendly_display_string() : text;
}

ERST_number erst_account_number_input_field::get_interpreted_value() const { return ERST_number(get_value()); }

void erst_account_number_input_field::show_selection_window()
{
  auto const picked = Select_erst_account(title, get_interpreted_value());
  // An invalid pick, as after a cancel, is handed on as an empty string.
  take_pick(picked.is_valid() ? picked.to_u8string() : std::u8string());
}

}  // namespace quorix
