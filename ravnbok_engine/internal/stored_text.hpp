// The one form in which the book stores a text typed or taken from the
// system: what the CSV reader gives back for it is the same text.
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix::internal {

inline constexpr int stored_text_limit = 256;

// Valid UTF-8, no control characters, trimmed, at most 256 code points.
inline std::u8string stored_text(std::u8string_view text)
{
  return sanitize::general(sanitize::copy_valid_utf8(as_string_view(text), INT_MAX), stored_text_limit);
}

}  // namespace quorix::internal
