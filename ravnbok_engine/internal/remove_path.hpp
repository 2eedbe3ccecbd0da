// Removing a staged, kept or replaced path: the commit and its recovery
// both do it.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"

namespace quorix::internal {

// A file or a whole folder; a path that is not there is gone already.
// Recovery goes through the seam, so that a test can stop it too.
inline bool remove_path(std::filesystem::path const& path, bool through_seam = false) noexcept
{
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) logging::Log_error() << "could not remove " << quoted_path(path) << ": " << error.message();
    return !error;
  }
  if ((through_seam ? system_calls::unlink(path.c_str()) : ::unlink(path.c_str())) == 0 || errno == ENOENT)
    return true;
  logging::Log_error() << "could not remove " << quoted_path(path) << ": " << std::strerror(errno);
  return false;
}

}  // namespace quorix::internal
