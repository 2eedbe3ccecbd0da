/*
 * Brings text to uniform line ends, letter case and blanks, returning a new string each time and
 * keeping no state. The loops over UTF-8 look at single bytes, which works because every byte of a
 * multi-byte character is 0x80 or above and so never equals a blank or control.
 */
#include "quorix/normalize.hpp"

#include <algorithm>
#include <iterator>

#include "quorix/danish_locale.hpp"
#include "quorix/internal/ascii_case.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::normalize {
namespace {

// Vertical tab and form feed do not count: narrow_whitespace drops them as controls, while
// remove_all_whitespace keeps them.
bool is_whitespace(char8_t b) { return b == u8' ' || b == u8'\t' || b == u8'\r' || b == u8'\n'; }

using internal::ascii_case;

// Converts to wide characters for the case change; the overload below changes single bytes
// instead.
std::u8string simple_case(std::u8string const& text, bool upper)
{
  auto wide = utf_convert::utf8_to_wstring(sanitize::trim(text));
  for (wchar_t& c : wide) c = ascii_case(c, upper);
  return utf_convert::wstring_to_utf8(wide);
}

std::string simple_case(std::string_view text, bool upper)
{
  auto bytes = u8string_to_string(sanitize::trim(to_u8string_view(text)));
  for (char& c : bytes) c = ascii_case(c, upper);
  return bytes;
}

}  // namespace

// "\r\n" and a lone "\r" each become one "\n"; "\r\r\n" gives two.
std::u8string unix_line_ends(std::u8string_view text)
{
  std::u8string out;
  out.reserve(text.size());
  bool after_cr = false;
  for (char8_t b : text) {
    if (b == u8'\r') {
      out += u8'\n';
    } else if (b != u8'\n' || !after_cr) {
      out += b;
    }
    after_cr = b == u8'\r';
  }
  return out;
}

std::u8string dos_line_ends(std::u8string_view text)
{
  std::u8string out;
  out.reserve(text.size() + text.size() / 16);
  bool after_cr = false;
  for (char8_t b : text) {
    if (b == u8'\r' || b == u8'\n') {
      // A "\n" right after "\r" was already written with it, so text with DOS line ends comes
      // through unchanged.
      if (b == u8'\r' || !after_cr) out += u8"\r\n";
    } else {
      out += b;
    }
    after_cr = b == u8'\r';
  }
  return out;
}

std::u8string simple_trimmed_lowercase(std::u8string const& text) { return simple_case(text, false); }
std::string simple_trimmed_lowercase(std::string_view text) { return simple_case(text, false); }
std::u8string simple_trimmed_uppercase(std::u8string const& text) { return simple_case(text, true); }
std::string simple_trimmed_uppercase(std::string_view text) { return simple_case(text, true); }

std::u8string trimmed_lowercase(std::u8string const& text) { return danish_locale::to_lower(sanitize::trim(text)); }

std::u8string trimmed_uppercase(std::u8string const& text) { return danish_locale::to_upper(sanitize::trim(text)); }

// A blank run is written as one space only when a kept byte follows, so none trails. Dropped
// controls do not end the run; a leading space is left to the final trim.
std::u8string narrow_whitespace(std::u8string const& text)
{
  std::u8string out;
  out.reserve(text.size());
  bool blank_pending = false;
  for (char8_t b : text) {
    if (is_whitespace(b)) {
      blank_pending = true;
    } else if (b >= 0x20 && b != 0x7F) {
      if (blank_pending) out += u8' ';
      blank_pending = false;
      out += b;
    }
  }
  return sanitize::trim(out);
}

std::u8string remove_all_whitespace(std::u8string const& text)
{
  std::u8string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char8_t b) { return !is_whitespace(b); });
  return out;
}

}  // namespace quorix::normalize
