/*
 * Hands UTF-8 names to std::filesystem as char8_t, the type it takes as UTF-8 whatever the locale.
 */
#include "quorix/u8path.hpp"

namespace quorix {

std::filesystem::path u8path(std::u8string_view text) { return std::filesystem::path(text); }

std::filesystem::path u8path(std::string_view text)
{
  return std::filesystem::path(std::u8string_view(reinterpret_cast<char8_t const*>(text.data()), text.size()));
}

std::filesystem::path operator/(std::filesystem::path const& folder, std::u8string const& name)
{
  // An absolute name replaces the folder instead of extending it.
  return folder / u8path(std::u8string_view(name));
}

}  // namespace quorix
