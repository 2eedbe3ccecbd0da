// A value read from a plain file (no checksum sibling), such as an installed
// chart or a chart the user picks: whatever goes wrong is reported with the
// file's role and path. A pipe, a device or a folder is refused unread.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"

namespace quorix::internal {

// `failure` names the file's role: "Fejl ved læsning af fil med kontoplan, ".
template <typename T>
T read_plain_file(std::filesystem::path const& file, std::string_view failure)
{
  try {
    Regular_file_stream in(file);
    if (!in.is_open()) throw std::runtime_error("filen kunne ikke åbnes");
    return T(in);
  } catch (std::exception const& e) {
    throw std::runtime_error(composer() << failure << quoted_path(file) << ":\n" << e.what());
  }
}

}  // namespace quorix::internal
