// The journal's own storage of a text, which reading an entry and the
// views' measures of the texts both walk. In a namespace of its own:
// internal::stored_text, which the journal calls too, is the form in which
// a typed text is stored.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorix::internal::journal_text {

// A text as the journal stores it from `at`: its size in groups of seven
// bits, the lowest first, each but the last with the top bit set, then its
// bytes.
inline std::u8string_view stored_text(char8_t const* at)
{
  std::size_t size = 0;
  for (int shift = 0;; shift += 7) {
    auto const byte = *at++;
    size |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return std::u8string_view(at, size);
}

}  // namespace quorix::internal::journal_text
