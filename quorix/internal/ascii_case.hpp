// Case mapping of the 26 ASCII letters only, for the simple case forms and
// for a thread whose locale knows no case rules.
#pragma once

namespace quorix::internal {

template <typename Char>
constexpr Char ascii_case(Char c, bool upper)
{
  if (upper && c >= 'a' && c <= 'z') return static_cast<Char>(c - 'a' + 'A');
  if (!upper && c >= 'A' && c <= 'Z') return static_cast<Char>(c - 'A' + 'a');
  return c;
}

}  // namespace quorix::internal
