// Makes the names just created, renamed or removed in a folder durable,
// through the calls a test can make fail. They are visible already, so a
// failure is logged, not reported.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

#include "quorix/logging.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/scratch_folder.hpp"

namespace quorix::internal {

inline void sync_folder(std::filesystem::path const& folder)
{
  if (Scratch_folder::holds(folder)) return;
  int const fd = system_calls::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = fd >= 0 && system_calls::fsync(fd) == 0;
  int error = errno;
  if (fd >= 0 && system_calls::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) logging::Log_warning() << "could not sync \"" << folder.native() << "\": " << std::strerror(error);
}

}  // namespace quorix::internal
