// The folder every group that writes files works in: the process's own
// temporary folder, never the current one.
#pragma once

#include <filesystem>
#include <string_view>

#include "quorix/oops.hpp"
#include "ravnbok_engine/process_tempdir.hpp"

namespace testalot::internal {

// An empty path would put the group's files in the current folder: that is a
// start-up fault, not a failed check.
inline std::filesystem::path const& process_folder(std::string_view group)
{
  auto const& folder = quorix::Process_tempdir::get();
  quorix::oops::precondition(!folder.empty() && std::filesystem::is_directory(folder), group,
                             "std::filesystem::is_directory(Process_tempdir::get())");
  return folder;
}

}  // namespace testalot::internal
