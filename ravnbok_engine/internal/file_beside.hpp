// Names in a file's own folder: where a file is kept aside or written before
// it takes the file's place, so that the rename between them never crosses
// a file system.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quorix::internal {

// The folder the path lies in; "." for a bare name.
inline std::filesystem::path folder_of(std::filesystem::path const& path)
{
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// "~", the file's name, the process and a serial number, then the suffix:
// no two calls of one process, nor two processes, give the same name.
inline std::filesystem::path name_beside(std::filesystem::path const& path, std::string_view suffix)
{
  static std::atomic<unsigned long> serial{0};
  return folder_of(path) / ("~" + path.filename().native() + "." + std::to_string(::getpid()) + "-" +
                            std::to_string(++serial) + std::string(suffix));
}

}  // namespace quorix::internal
