// A path as messages show it: its bytes, as stored, between double quotes.
// The stream form of a path would escape them.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

inline std::string quoted_path(std::filesystem::path const& path)
{
  std::string text(1, '"');
  text += path.native();
  text += '"';
  return text;
}

}  // namespace quorix
