// Names in a file's own folder: where a file is kept aside or written before
// it takes the file's place, so that the rename between them never crosses
// a file system. Such names begin with "~", which no file of a book does.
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

// "~" (unless the name has it already), the file's name, the process and a
// serial number, then the suffix: no two calls of one process, nor two
// processes, give the same name.
inline std::filesystem::path name_beside(std::filesystem::path const& path, std::string_view suffix)
{
  static std::atomic<unsigned long> serial{0};
  auto const name = path.filename().native();
  return folder_of(path) / ((name.starts_with('~') ? "" : "~") + name + "." + std::to_string(::getpid()) + "-" +
                            std::to_string(++serial) + std::string(suffix));
}

inline constexpr std::string_view staged_suffix = ".tmp";
inline constexpr std::string_view kept_suffix = ".keep";

// A name made by name_beside for a file written or kept by a change: left
// behind only by a change that was stopped.
inline bool is_scratch_name(std::string_view name)
{
  return name.starts_with('~') && (name.ends_with(staged_suffix) || name.ends_with(kept_suffix));
}

}  // namespace quorix::internal
