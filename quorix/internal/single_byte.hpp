// Shared by the single-byte code pages: a table from a UTF-16 unit to the
// set's byte, and the encoding through it.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/utf_convert.hpp"

namespace quorix::internal {

struct Code_pair {
  char16_t unit;
  unsigned char byte;
};

// The units below 0x100 by index, the few above in the order of their unit;
// what the set cannot show is "?".
class Single_byte_table {
public:
  // Printable ASCII is itself in every set; the pairs give the rest, each
  // unit once.
  explicit Single_byte_table(std::span<Code_pair const> pairs)
  {
    low_.fill('?');
    for (char16_t c = 0x20; c < 0x7F; ++c) low_[c] = static_cast<char>(c);
    for (auto const& p : pairs) {
      if (p.unit < 0x100)
        low_[p.unit] = static_cast<char>(p.byte);
      else
        high_.push_back(p);
    }
    std::sort(high_.begin(), high_.end(), [](Code_pair const& a, Code_pair const& b) { return a.unit < b.unit; });
  }

  char byte(char32_t c) const
  {
    if (c < 0x100) return low_[c];
    auto const found = std::lower_bound(high_.begin(), high_.end(), c,
                                        [](Code_pair const& h, char32_t unit) { return h.unit < unit; });
    return found != high_.end() && found->unit == c ? static_cast<char>(found->byte) : '?';
  }

private:
  std::array<char, 0x100> low_;
  std::vector<Code_pair> high_;
};

// One byte per character of the BMP, as its UTF-16 unit maps; a malformed
// piece and a character beyond the BMP are "?", as the replacement is.
inline std::string to_single_byte(std::u8string_view text, Single_byte_table const& table)
{
  std::string out;
  out.reserve(text.size());
  utf_convert::utf8_to_utf32_converter decoder(true);
  decoder.decode(text.data(), text.data() + text.size(), [&](char32_t c) { out += table.byte(c); });
  if (decoder.dirty()) out += '?';
  return out;
}

}  // namespace quorix::internal
