// Makes the names just created, renamed or removed in a folder durable.
// They are visible already, so a failure is logged, not reported.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "quorix/logging.hpp"

namespace quorix::internal {

inline void sync_folder(std::filesystem::path const& folder)
{
  int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0)
    logging::Log_warning() << "could not sync \"" << folder.native() << "\": " << std::strerror(errno);
  if (fd >= 0) ::close(fd);
}

}  // namespace quorix::internal
