/*
 * Fits a text into a column of fixed width, padding short texts by alignment and cutting or
 * masking long ones. Widths count code points, not bytes.
 */
#include "ravnbok_gui_base/print_field_formatter.hpp"

#include <algorithm>

#include "quorix/oops.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {

std::u8string Print_field_formatter::operator()(std::u8string_view text) const
{
  long const n = utf_convert::ucs_length(text);
  if (n > width) {
    // Without truncation an over-long text is hidden rather than shown cut.
    if (!truncate) return std::u8string(static_cast<std::size_t>(std::max(width, 0)), u8'$');
    // The dots take three places of the width: 10 keeps 7 characters plus "...", while 5 keeps 5
    // and shows no dots.
    int const keep = width < 7 ? width : width - 3;
    std::u8string result = utf_convert::leading_ucs_code_points(text, std::max(keep, 0));
    if (keep != width) result += u8"...";
    return result;
  }
  auto const pad = static_cast<std::size_t>(width - n);
  switch (align) {
  case left:
    return std::u8string(text) + std::u8string(pad, u8' ');
  case centre:
    // An odd space goes to the right: a pad of 5 becomes 2 before and 3 after.
    return std::u8string(pad / 2, u8' ') + std::u8string(text) + std::u8string(pad - pad / 2, u8' ');
  case right:
    return std::u8string(pad, u8' ') + std::u8string(text);
  }
  oops::consistency_check(false, "Print_field_formatter", "false");
  return {};
}

}  // namespace quorix
