// A file the user takes out of the program, such as a report for a public
// authority: written under a temporary name beside its target, synced, and
// renamed over the target only when whole. A failure leaves the target as
// it was and no temporary file behind. Not a book file: no checksum sibling.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

// Throws std::runtime_error with a Danish text naming the file and why.
void write_whole_file(std::filesystem::path const& target, std::string_view bytes);

// Why a file operation failed, in words the user can act on.
std::string file_error_reason(int error);

}  // namespace quorix
