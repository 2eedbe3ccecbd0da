/*
 * Builds each line from up to 16 bytes: first two hexadecimal digits for each, then the same bytes
 * as quoted characters. Empty input gives an empty string.
 */
#include "quorix/dump.hpp"

#include <algorithm>

namespace quorix {

std::string dump(std::span<std::byte const> bytes)
{
  static constexpr char digits[] = "0123456789abcdef";
  constexpr std::size_t per_line = 16;
  std::string out;
  for (std::size_t start = 0; start < bytes.size(); start += per_line) {
    auto const line = bytes.subspan(start, std::min(per_line, bytes.size() - start));
    if (start != 0) out += '\n';
    for (std::byte b : line) {
      auto const value = std::to_integer<unsigned>(b);
      out += ' ';
      out += digits[value >> 4];
      out += digits[value & 0xF];
    }
    // Fills a short last line so that its characters align: 5 bytes leave 3 * 11 = 33 blanks.
    out.append(3 * (per_line - line.size()), ' ');
    out += " '";
    for (std::byte b : line) {
      auto const value = std::to_integer<unsigned>(b);
      out += value >= 0x20 && value <= 0x7E ? static_cast<char>(value) : '.';
    }
    out += '\'';
  }
  return out;
}

std::string dump(void const* data, unsigned long length)
{
  return dump(std::span<std::byte const>(static_cast<std::byte const*>(data), length));
}

}  // namespace quorix
