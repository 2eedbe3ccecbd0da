// A path as its UTF-8 text between double quotes, for messages that must
// show the name exactly as stored (the stream form would escape it).
#pragma once

#include <filesystem>
#include <string>

namespace quorix::internal {

inline std::u8string quoted_path(std::filesystem::path const& path) { return u8"\"" + path.u8string() + u8"\""; }

}  // namespace quorix::internal
