// Demands that an installed file or folder is there, with the message the
// user sees when it is not. Only existence and kind are checked, not content.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorix::misc {

// The absolute path when it names an existing folder (`folder`) or regular
// file; else std::runtime_error: `what` ("Folderen" or "Filen" when empty),
// " '", the absolute path, "' blev ikke fundet".
std::filesystem::path must_exist(std::filesystem::path const& path, std::u8string_view what, bool folder);
std::filesystem::path folder_must_exist(std::filesystem::path const& path, std::u8string_view what);
std::filesystem::path file_must_exist(std::filesystem::path const& path, std::u8string_view what);

}  // namespace quorix::misc
