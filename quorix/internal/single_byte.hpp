// Shared by the single-byte code pages: a table from a UTF-16 unit to the
// set's byte, and the encoding through it.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "quorix/utf_convert.hpp"

namespace quorix::internal {

struct Code_pair {
  char16_t unit;
  unsigned char byte;
};

using Single_byte_table = std::map<char16_t, char>;

// Printable ASCII is itself in every set; the pairs give the rest.
inline Single_byte_table make_single_byte_table(std::span<Code_pair const> pairs)
{
  Single_byte_table table;
  for (char16_t c = 0x20; c < 0x7F; ++c) table.emplace(c, static_cast<char>(c));
  for (auto const& p : pairs) table.emplace(p.unit, static_cast<char>(p.byte));
  return table;
}

// One byte per UTF-16 unit; what the set cannot show becomes "?".
inline std::string to_single_byte(std::u8string_view text, Single_byte_table const& table)
{
  auto const units = utf_convert::utf8_to_utf16_bmp(text);
  std::string out;
  out.reserve(units.size());
  for (char16_t unit : units) {
    auto const found = table.find(unit);
    out += found == table.end() ? '?' : found->second;
  }
  return out;
}

}  // namespace quorix::internal
