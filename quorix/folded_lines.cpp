#include "quorix/folded_lines.hpp"

#include <algorithm>

#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool is_ascii(std::u8string_view text)
{
  return std::all_of(text.begin(), text.end(), [](char8_t b) { return b < 0x80; });
}

// Folds one line of columns, one unit of S each, at its last space within
// the width, or within a word that fills it.
template <typename S, typename To_utf8>
void fold(S rest, std::size_t w, To_utf8 const& to_utf8, std::vector<std::u8string>& lines)
{
  while (rest.size() > w) {
    std::size_t space = w;
    while (space > 0 && rest[space] != ' ') --space;
    if (space > 0) {
      lines.push_back(to_utf8(rest.substr(0, space)));
      rest.erase(0, space + 1);
    } else {
      // Keep the two halves of a character above U+FFFF together when the
      // width allows it.
      std::size_t const cut = w > 1 && is_high_surrogate(static_cast<char16_t>(rest[w - 1])) ? w - 1 : w;
      lines.push_back(to_utf8(rest.substr(0, cut)));
      rest.erase(0, cut);
    }
  }
  lines.push_back(to_utf8(rest));
}

}  // namespace

Folded_lines::Folded_lines(std::u8string_view text, long width)
{
  // A width below 1 would never shorten what remains.
  oops::precondition(width >= 1, "Folded_lines", "width >= 1");
  auto const w = static_cast<std::size_t>(width);
  for (auto const& line : sanitize::line_split_general(text)) {
    // A column is a UTF-16 unit; in ASCII that is a byte.
    if (is_ascii(line))
      fold(std::u8string(line), w, [](std::u8string s) { return s; }, lines_);
    else
      fold(utf_convert::utf8_to_utf16(line), w, [](std::u16string const& s) { return utf_convert::utf16_to_utf8(s); },
           lines_);
  }
}

std::ostream& operator<<(std::ostream& out, Folded_lines const& folded)
{
  for (auto const& line : folded.lines()) out << to_string_view(line) << '\n';
  return out;
}

}  // namespace quorix
