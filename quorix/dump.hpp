// Bytes as a hexadecimal and character listing, 16 to a line, for failure
// messages and logs. Not a format anything reads back.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

namespace quorix {

std::string dump(std::span<std::byte const> bytes);
std::string dump(void const* data, unsigned long length);

// All bytes of a string's characters: four per character of a UTF-32 or wide string.
template <typename S>
  requires std::is_class_v<S> && requires(S const& s) {
    s.data();
    s.size();
  }
std::string dump(S const& text)
{
  return dump(static_cast<void const*>(text.data()), text.size() * sizeof(*text.data()));
}

}  // namespace quorix
