// Copies a book folder's plain files and folders, and nothing else: a link
// in a folder that came from outside (an unpacked backup) would otherwise
// bring into the book, and later into its backups, whatever it points at.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"

namespace quorix::internal {

namespace copy_folder_detail {

inline void copy_plain(std::filesystem::path const& from, std::filesystem::path const& to)
{
  namespace fs = std::filesystem;
  fs::create_directory(to);
  for (auto const& entry : fs::directory_iterator(from)) {
    auto const status = entry.symlink_status();
    auto const target = to / entry.path().filename();
    if (fs::is_directory(status))
      copy_plain(entry.path(), target);
    else if (fs::is_regular_file(status))
      fs::copy_file(entry.path(), target, fs::copy_options::none);
    else
      logging::Log_warning() << "not copied (not a plain file or folder): " << quoted(entry.path());
  }
}

}  // namespace copy_folder_detail

// Into `to`, made when missing; a file already there is not overwritten but
// stops the copy with both folders named.
inline void copy_folder(std::filesystem::path const& from, std::filesystem::path const& to)
{
  try {
    copy_folder_detail::copy_plain(from, to);
  } catch (std::filesystem::filesystem_error const& e) {
    throw std::runtime_error(composer() << "Fejl ved kopiering af folderen " << quoted(from) << " til " << quoted(to)
                                        << ": " << e.code().message());
  }
}

}  // namespace quorix::internal
