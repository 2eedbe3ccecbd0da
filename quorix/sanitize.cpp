/*
 * Filters, repairs, trims and cuts UTF-8 text, working on bytes where it can and on code points
 * where it must. The overloads of general() and copy_valid_utf8() that take a storage string do
 * the work, returning a view and filling storage only when the text has to change; the shorter
 * overloads copy that view into a string of their own. Cuts counted in code points go through
 * limited_length(), so they share one rule. Splitting into lines runs general() on each line, and
 * file names are filtered by byte before they are trimmed.
 */
#include "quorix/sanitize.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "quorix/normalize.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::sanitize {
namespace {

constexpr std::string_view valid_utf8_condition = "quorix::utf_convert::is_valid_utf8 (sv)";

bool is_continuation(char8_t b) { return (b & 0xC0) == 0x80; }
bool is_blank(char8_t b) { return b == u8' ' || b == u8'\t'; }
// Testing single bytes is enough in UTF-8: the bytes of a multi-byte character are all 0x80 or
// above, so none is taken for a control.
bool is_control(char8_t b) { return b < 0x20 || b == 0x7F; }

bool is_filename_byte(char8_t b)
{
  // Kept so that characters outside ASCII survive whole. Among the ASCII marks missing below are
  // the slash, backslash, colon, asterisk, question mark and double quote.
  if (b >= 0x80) return true;
  if ((b >= u8'A' && b <= u8'Z') || (b >= u8'a' && b <= u8'z') || (b >= u8'0' && b <= u8'9')) return true;
  return std::u8string_view(u8" !#$%&'()+,-.;=@[]_`{}").find(b) != std::u8string_view::npos;
}

// The first control byte, found eight bytes at a time while there is none.
std::u8string_view::const_iterator first_control(std::u8string_view text)
{
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, as the text need not be aligned for a 64-bit
    // read. Byte order does not matter: the tests ask only whether some byte of the eight is a
    // control.
    std::memcpy(&word, text.data() + i, sizeof word);
    std::uint64_t const del = word ^ 0x7F7F7F7F7F7F7F7Fu;
    // Subtracting 0x20 sets the top bit of a byte below it: 0x09 becomes 0xE9, while 0x41 becomes
    // 0x21. Masking with ~word leaves out bytes that had the top bit from the start, such as those
    // of "æ". The next test finds 0x7F likewise, as a byte that the XOR made zero.
    if (((word - 0x2020202020202020u) & ~word) & 0x8080808080808080u) break;
    if (((del - 0x0101010101010101u) & ~del) & 0x8080808080808080u) break;
  }
  // Searches byte by byte from the block that stopped the loop, or through the last seven bytes or
  // fewer.
  return std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), is_control);
}

// Bytes of the text that length_limit keeps.
std::size_t limited_length(std::u8string_view text, int max_code_points)
{
  // No text has more code points than bytes: most need no counting.
  if (max_code_points >= 0 && text.size() <= static_cast<std::size_t>(max_code_points)) return text.size();
  // More bytes than the maximum may still be few enough code points: "æøå" is six bytes but three
  // code points, and a maximum of 3 keeps it whole.
  if (utf_convert::ucs_length(text) <= max_code_points) return text.size();
  return static_cast<std::size_t>(utf_convert::char_length_of_leading_ucs_code_points(text, max_code_points));
}

std::u8string_view trimmed(std::u8string_view text)
{
  auto const first = std::find_if_not(text.begin(), text.end(), is_blank);
  // The backward search ends at first, so a text of blanks alone gives an empty view instead of
  // running past its start.
  auto const last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), is_blank).base();
  return text.substr(static_cast<std::size_t>(first - text.begin()), static_cast<std::size_t>(last - first));
}

}  // namespace

std::u8string_view general(std::u8string_view text, int max_code_points, std::u8string& storage)
{
  auto const control = first_control(text);
  if (control != text.end()) {
    storage.assign(text.begin(), control);
    // Controls go before the cut, so they do not count against the maximum. TAB is one of them and
    // vanishes even between words: "a", TAB, "b" becomes "ab".
    std::copy_if(control, text.end(), std::back_inserter(storage), [](char8_t b) { return !is_control(b); });
    text = storage;
  }
  return trimmed(text.substr(0, limited_length(text, max_code_points)));
}

std::u8string general(std::u8string_view text, int max_code_points)
{
  std::u8string storage;
  // The view may point into storage, so it is copied before storage is destroyed.
  return std::u8string(general(text, max_code_points, storage));
}

std::u8string general(std::u8string const& text, int max_code_points)
{
  // The explicit view selects the other overload; passing text itself would call this function
  // again without end.
  return general(std::u8string_view(text), max_code_points);
}

std::u8string general(char8_t const* text, int max_code_points)
{
  return general(std::u8string_view(text), max_code_points);
}

std::u8string trim(std::u8string_view text) { return std::u8string(trimmed(text)); }

std::u8string trim_trailing(std::u8string_view text, std::u8string_view set)
{
  // Compared as code points, since characters can share bytes: "é" and "©" both end in 0xA9, and a
  // comparison by bytes would tear the one when asked to remove the other.
  auto code_points = utf_convert::utf8_to_utf32(text);
  auto const members = utf_convert::utf8_to_utf32(set);
  while (!code_points.empty() && members.find(code_points.back()) != std::u32string::npos) code_points.pop_back();
  return utf_convert::utf32_to_utf8(code_points);
}

std::u8string_view copy_valid_utf8(std::string_view text, int max_code_points, std::u8string& storage)
{
  auto valid = to_u8string_view(text);
  // Most text is well-formed already and would come back from the round trip
  // through code points unchanged; only a leading U+FEFF would not.
  if (!utf_convert::is_strict_utf8(valid) || valid.starts_with(u8"\uFEFF")) {
    storage = utf_convert::utf32_to_utf8(utf_convert::utf8_to_utf32(valid));
    valid = storage;
  }
  // Only the length is limited here; control bytes and blanks stay, unlike in general().
  return valid.substr(0, limited_length(valid, max_code_points));
}

std::u8string copy_valid_utf8(std::string_view text, int max_code_points)
{
  std::u8string storage;
  return std::u8string(copy_valid_utf8(text, max_code_points, storage));
}

std::u8string length_limit(std::u8string_view text, int max_code_points)
{
  return std::u8string(text.substr(0, limited_length(text, max_code_points)));
}

std::u8string length_limit(std::u8string const& text, int max_code_points)
{
  return length_limit(std::u8string_view(text), max_code_points);
}

std::u8string length_limit(char8_t const* text, int max_code_points)
{
  return length_limit(std::u8string_view(text), max_code_points);
}

std::string length_limit(std::string_view text, int max_code_points)
{
  oops::precondition(utf_convert::is_valid_utf8(text), "length_limit", valid_utf8_condition);
  return u8string_to_string(length_limit(to_u8string_view(text), max_code_points));
}

std::u8string byte_length_limit(std::u8string_view text, int max_bytes)
{
  oops::precondition(utf_convert::is_valid_utf8(text), "byte_length_limit", valid_utf8_condition);
  // A negative maximum counts as 0; cast directly, it would become a huge limit.
  auto const limit = static_cast<std::size_t>(std::max(max_bytes, 0));
  if (limit >= text.size()) return std::u8string(text);
  std::size_t end = 0;
  while (end < text.size()) {
    // Steps over one whole character at a time. With "aé" (three bytes) and a maximum of 2, end
    // reaches 1, next becomes 3, and the result is "a".
    std::size_t next = end + 1;
    while (next < text.size() && is_continuation(text[next])) ++next;
    if (next > limit) break;
    end = next;
  }
  return std::u8string(text.substr(0, end));
}

std::vector<std::u8string> line_split_general(std::u8string_view text)
{
  std::vector<std::u8string> lines;
  if (text.empty()) return lines;
  // Must come before general(), which drops a carriage return as a control byte and so would join
  // lines that only it separates. The result is kept in a variable because rest is a view of it.
  auto const unix_text = normalize::unix_line_ends(text);
  std::u8string_view rest(unix_text);
  while (!rest.empty()) {
    auto const end = rest.find(u8'\n');
    lines.push_back(general(rest.substr(0, end), INT_MAX));
    if (end == std::u8string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> line_split_general(std::string_view text)
{
  std::vector<std::string> lines;
  for (auto const& line : line_split_general(to_u8string_view(text))) lines.push_back(u8string_to_string(line));
  return lines;
}

std::u8string for_filename(std::u8string_view text)
{
  std::u8string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept), is_filename_byte);
  // Trimmed after the filter, which can lay blanks bare: "a /" is first reduced to "a " and then
  // to "a". The test for dots needs the trimmed name for the same reason.
  auto name = trim(kept);
  // "." and ".." would name a folder, not a file.
  if (name.find_first_not_of(u8'.') == std::u8string::npos) name.clear();
  return name;
}

std::u8string for_filename(std::u8string const& text) { return for_filename(std::u8string_view(text)); }

std::u8string for_filename(char8_t const* text) { return for_filename(std::u8string_view(text)); }

std::string for_filename(std::string_view text)
{
  oops::precondition(utf_convert::is_valid_utf8(text), "for_filename", valid_utf8_condition);
  return u8string_to_string(for_filename(to_u8string_view(text)));
}

}  // namespace quorix::sanitize
