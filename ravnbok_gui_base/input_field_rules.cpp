#include "ravnbok_gui_base/input_field_rules.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace quorix::field_rules {

std::u8string canonical_text(non_negative_double const& number)
{
  // Fixed notation of up to 256 typed digits, and the shortest digits that
  // read back as the same number.
  std::vector<char> digits(400);
  auto const [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), number.value(), std::chars_format::fixed);
  if (error != std::errc()) return number.to_u8string();
  std::u8string text(digits.data(), end);
  std::ranges::replace(text, u8'.', u8',');
  return text;
}

}  // namespace quorix::field_rules
