/*
 * Builds the version texts from the header's constants, one on top of the other: the long text
 * begins with the short line, and the plain string is the long text converted.
 */
#include "quorix/version_information.hpp"

#include "quorix/platform.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

std::u8string Version_information::short_version_string()
{
  return std::u8string(internal_name()) + u8" version " + file_version() + u8", " + string_to_u8string(platform());
}

std::u8string Version_information::version_information_string()
{
  auto text = short_version_string() + u8"\n" + legal_copyright() + u8"\n";
  // An empty note adds nothing, not even a blank line.
  if (is_prerelease()) text += std::u8string(comments()) + u8"\n";
  if (is_special_build()) text += std::u8string(special_build()) + u8"\n";
  if (is_private_build()) text += std::u8string(private_build()) + u8"\n";
  return text;
}

std::string Version_information::as_string() { return u8string_to_string(version_information_string()); }

}  // namespace quorix
