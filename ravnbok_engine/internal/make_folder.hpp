// A folder made where it is missing, through the call a test can make fail.
#pragma once

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "ravnbok_engine/internal/system_calls.hpp"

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

}  // namespace quorix::internal
