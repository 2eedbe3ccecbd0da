// Copies a book folder's plain files and folders, and nothing else: a link
// in a folder that came from outside (an unpacked backup) would otherwise
// bring into the book, and later into its backups, whatever it points at.
// The program's own passing files ("~" names: staged, kept, records, marks)
// are no part of a book and stay behind. Every copy is on disk when the
// copy returns.
#pragma once

#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/internal/copy_to_new_file.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix::internal {

namespace copy_folder_detail {

struct Failure {
  std::string reason;
};

inline void copy_plain(std::filesystem::path const& from, std::filesystem::path const& to,
                       std::set<std::filesystem::path> const& leave_out, std::atomic<bool> const* cancel)
{
  namespace fs = std::filesystem;
  fs::create_directory(to);
  for (auto const& entry : fs::directory_iterator(from)) {
    check_cancel(cancel);
    auto const status = entry.symlink_status();
    auto const name = entry.path().filename();
    auto const target = to / name;
    if (leave_out.contains(name)) continue;
    if (name.native().starts_with('~')) {
      logging::Log_warning() << "not copied (a file of a change that was stopped): " << quoted_path(entry.path());
    } else if (fs::is_directory(status)) {
      copy_plain(entry.path(), target, {}, cancel);
    } else if (fs::is_regular_file(status)) {
      if (auto const failure = copy_to_new_file(entry.path(), target))
        throw Failure{file_error_reason(failure->error, failure->reading ? entry.path() : target)};
    } else {
      logging::Log_warning() << "not copied (not a plain file or folder): " << quoted_path(entry.path());
    }
  }
  sync_folder(to);
}

}  // namespace copy_folder_detail

// Into `to`, made when missing; a file already there is not overwritten but
// stops the copy with both folders named. Names in `leave_out` are not
// copied from the top folder. The cancel flag, when given, is looked at
// before each file and folder (user_cancel); what was copied stays.
inline void copy_folder(std::filesystem::path const& from, std::filesystem::path const& to,
                        std::set<std::filesystem::path> const& leave_out = {},
                        std::atomic<bool> const* cancel = nullptr)
{
  auto const fail = [&](std::string const& reason) {
    return std::runtime_error(composer() << "Fejl ved kopiering af folderen " << quoted_path(from) << " til "
                                         << quoted_path(to) << ": " << reason);
  };
  try {
    copy_folder_detail::copy_plain(from, to, leave_out, cancel);
  } catch (std::filesystem::filesystem_error const& e) {
    throw fail(e.code().message());
  } catch (copy_folder_detail::Failure const& e) {
    throw fail(e.reason);
  }
}

}  // namespace quorix::internal
