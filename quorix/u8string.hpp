// Byte-preserving views and copies between UTF-8 text (std::u8string, user
// data, names, paths) and plain std::string at stream and library boundaries.
// Nothing here transcodes or validates: the bytes stay exactly as they are.
#pragma once

#include <concepts>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace quorix {

std::u8string string_to_u8string(std::string const& text);
std::string u8string_to_string(std::u8string const& text);

inline std::u8string_view to_u8string_view(std::string_view text)
{
  return {reinterpret_cast<char8_t const*>(text.data()), text.size()};
}
inline std::u8string_view as_u8string_view(std::string_view text) { return to_u8string_view(text); }
inline std::u8string_view as_u8string_view(std::string const& text) { return to_u8string_view(text); }

inline std::string_view to_string_view(std::u8string_view text)
{
  return {reinterpret_cast<char const*>(text.data()), text.size()};
}
inline std::string_view as_string_view(std::u8string_view text) { return to_string_view(text); }
inline std::string_view as_string_view(std::u8string const& text) { return to_string_view(text); }

inline char const* as_charptr(char8_t const* text) { return reinterpret_cast<char const*>(text); }
inline char8_t const* as_char8ptr(char const* text) { return reinterpret_cast<char8_t const*>(text); }

std::u8string to_u8string_workaround(std::u8string const& text);

// The value as its standard stream output writes it: to_u8string(42) is "42".
template <typename T>
std::u8string to_u8string(T const& value)
{
  std::ostringstream out;
  out << value;
  return string_to_u8string(out.str());
}

std::ostream& operator<<(std::ostream& out, std::u8string const& text);
std::ostream& operator<<(std::ostream& out, std::u8string_view text);

// Keeps the string-stream type through a chain of writes.
template <typename S>
  requires std::derived_from<S, std::ostringstream>
S& operator<<(S& out, std::u8string const& text)
{
  out.write(as_charptr(text.data()), static_cast<std::streamsize>(text.size()));
  return out;
}
template <typename S>
  requires std::derived_from<S, std::ostringstream>
S& operator<<(S& out, std::u8string_view text)
{
  out.write(as_charptr(text.data()), static_cast<std::streamsize>(text.size()));
  return out;
}

// The standard library deletes stream output of char8_t text; ours writes the
// bytes up to the first NUL.
std::ostringstream& operator<<(std::ostringstream& out, char8_t const* text);

}  // namespace quorix
