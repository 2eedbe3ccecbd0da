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
// A leading U+FEFF stays: the reader drops one only at the start of a line,
// where no stored field begins.
inline std::u8string stored_text(std::u8string_view text)
{
  constexpr std::u8string_view byte_order_mark = u8"\uFEFF";
  auto valid = sanitize::copy_valid_utf8(as_string_view(text), INT_MAX);
  if (text.starts_with(byte_order_mark)) valid.insert(0, byte_order_mark);
  return sanitize::general(valid, stored_text_limit);
}

}  // namespace quorix::internal
