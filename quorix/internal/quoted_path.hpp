// A path as its UTF-8 text between double quotes, for messages that must
// show the name exactly as stored (the stream form would escape it).
#pragma once

#include <filesystem>
#include <string>

namespace quorix::internal {

// Appended, not u8"\"" + text: g++ 12 warns falsely (-Wrestrict) on the latter.
inline std::u8string quoted_path(std::filesystem::path const& path)
{
  std::u8string text(1, u8'"');
  text += path.u8string();
  text += u8'"';
  return text;
}

}  // namespace quorix::internal
