/*
 * Walks once through its own copy of a text; position_ and remaining_ add up to its size, so each
 * call resumes where the last one stopped.
 */
#include "quorix/splitter.hpp"

#include <string_view>

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

Splitter::Splitter(std::u8string const& text) : text_(text), remaining_(static_cast<long>(text_.size())) {}

Splitter::Splitter(std::string const& text) : Splitter(string_to_u8string(text)) {}

std::u8string Splitter::eat_field(char8_t separator)
{
  auto const start = position_;
  while (remaining_ > 0 && text_[position_] != separator) {
    ++position_;
    --remaining_;
  }
  auto const field = std::u8string_view(text_).substr(start, position_ - start);
  // Something remains only when the loop stopped at a separator.
  if (remaining_ > 0) {
    ++position_;
    --remaining_;
  }
  return sanitize::general(field, 256);
}

}  // namespace quorix
