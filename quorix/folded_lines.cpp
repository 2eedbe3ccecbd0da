#include "quorix/folded_lines.hpp"

#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

Folded_lines::Folded_lines(std::u8string_view text, long width)
{
  // A width below 1 would never shorten what remains.
  oops::precondition(width >= 1, "Folded_lines", "width >= 1");
  auto const w = static_cast<std::size_t>(width);
  for (auto const& line : sanitize::line_split_general(text)) {
    auto rest = utf_convert::utf8_to_utf16(line);
    while (rest.size() > w) {
      std::size_t space = w;
      while (space > 0 && rest[space] != u' ') --space;
      if (space > 0) {
        lines_.push_back(utf_convert::utf16_to_utf8(rest.substr(0, space)));
        rest.erase(0, space + 1);
      } else {
        // Keep the two halves of a character above U+FFFF together when the
        // width allows it.
        std::size_t const cut = w > 1 && is_high_surrogate(rest[w - 1]) ? w - 1 : w;
        lines_.push_back(utf_convert::utf16_to_utf8(rest.substr(0, cut)));
        rest.erase(0, cut);
      }
    }
    lines_.push_back(utf_convert::utf16_to_utf8(rest));
  }
}

std::ostream& operator<<(std::ostream& out, Folded_lines const& folded)
{
  for (auto const& line : folded.lines()) out << to_string_view(line) << '\n';
  return out;
}

}  // namespace quorix
