// A folder made where it is missing, through the call a test can make fail.
#pragma once

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix::internal {

// 0 when the folder is there afterwards, else the errno; a file in its
// place gives EEXIST.
inline int make_folder(std::filesystem::path const& folder)
{
  if (system_calls::mkdir(folder.c_str(), 0777) == 0) return 0;
  int const error = errno;
  struct stat status {};
  if (error == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return 0;
  return error;
}

// The same, or std::runtime_error naming the folder and the reason.
inline void make_folder_or_throw(std::filesystem::path const& folder)
{
  if (int const error = make_folder(folder))
    throw std::runtime_error(composer() << "Kunne ikke oprette folderen " << quoted_path(folder) << ": "
                                        << folder_error_reason(error, folder));
}

}  // namespace quorix::internal
