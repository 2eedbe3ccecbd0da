// A path as the user's messages show it: its bytes between double quotes.
#pragma once

#include <filesystem>
#include <string>

namespace quorix::internal {

inline std::string quoted(std::filesystem::path const& path) { return '"' + path.native() + '"'; }

}  // namespace quorix::internal
