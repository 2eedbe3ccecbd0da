/*
 * Converts the UTF-8 text it is given to UTF-16 and either adds lines at the end or extends the
 * last one, so the order of the calls is the order on the page.
 */
#include "ravnbok_gui/invoicing/print_unit.hpp"

#include "quorix/folded_lines.hpp"
#include "quorix/oops.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {

Print_unit& Print_unit::line_fold(std::u8string_view text, long line_length)
{
  oops::precondition(line_length > 0, "line_fold", "line_length > 0");
  // The empty text must leave a blank line, which the loop below would drop.
  if (text.empty()) return new_line();
  Folded_lines const folded(text, line_length);
  for (auto const& line : folded.lines())
    if (!line.empty()) lines.push_back(utf_convert::utf8_to_utf16(line));
  return *this;
}

Print_unit& Print_unit::line_fold(std::vector<std::u8string> const& texts, long line_length)
{
  for (auto const& text : texts) line_fold(text, line_length);
  return *this;
}

Print_unit& Print_unit::append(std::u8string_view text)
{
  last_line() += utf_convert::utf8_to_utf16(text);
  return *this;
}

Print_unit& Print_unit::append_right_flush(std::u8string_view text, long column)
{
  auto const addition = utf_convert::utf8_to_utf16(text);
  auto& line = last_line();
  auto const length = static_cast<long>(line.size() + addition.size());
  // With 10 units in the line, an addition of 6 and column 30, length is 16 and 14 blanks are
  // added.
  if (length < column) line.append(static_cast<std::size_t>(column - length), u' ');
  line += addition;
  return *this;
}

Print_unit& Print_unit::new_line()
{
  lines.emplace_back();
  return *this;
}

std::u16string& Print_unit::last_line()
{
  if (lines.empty()) lines.emplace_back();
  return lines.back();
}

}  // namespace quorix
