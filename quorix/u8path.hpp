// Paths from stored or typed UTF-8 names, byte for byte: nothing is
// validated or converted on the way.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

std::filesystem::path u8path(std::u8string_view text);
std::filesystem::path u8path(std::string_view text);

// Appends a UTF-8 name as one further element.
std::filesystem::path operator/(std::filesystem::path const& folder, std::u8string const& name);

}  // namespace quorix
