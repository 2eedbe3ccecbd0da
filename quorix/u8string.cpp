/*
 * Copies UTF-8 text between its char8_t and char forms, and writes it to streams, by viewing the
 * same bytes under the other type.
 */
#include "quorix/u8string.hpp"

#include <cstring>

namespace quorix {

std::u8string string_to_u8string(std::string const& text) { return std::u8string(to_u8string_view(text)); }

std::string u8string_to_string(std::u8string const& text) { return std::string(to_string_view(text)); }

std::u8string to_u8string_workaround(std::u8string const& text) { return text; }

std::ostream& operator<<(std::ostream& out, std::u8string const& text)
{
  // An unformatted write takes the length from the text, so embedded NULs go out and a set field
  // width has no effect.
  return out.write(as_charptr(text.data()), static_cast<std::streamsize>(text.size()));
}

std::ostream& operator<<(std::ostream& out, std::u8string_view text)
{
  return out.write(as_charptr(text.data()), static_cast<std::streamsize>(text.size()));
}

std::ostringstream& operator<<(std::ostringstream& out, char8_t const* text)
{
  char const* bytes = as_charptr(text);
  out.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
  return out;
}

}  // namespace quorix
