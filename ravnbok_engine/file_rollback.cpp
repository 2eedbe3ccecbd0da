/*
 * Remembers how each path stood before a change and restores that state unless the change is
 * committed. keep() records a path either with a second name for its file in the same folder or
 * with an empty one when nothing was there. The destructor runs roll_back() over these records if
 * commit() was not reached, so leaving the scope by an exception is enough to undo. commit()
 * instead removes the second names.
 */
#include "ravnbok_engine/file_rollback.hpp"

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"

namespace quorix {

namespace fs = std::filesystem;
using internal::quoted;

namespace {

// File systems without hard links (those of memory sticks) get a copy.
bool links_unsupported(int error)
{
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

[[noreturn]] void throw_keep_error(fs::path const& path, std::string const& reason)
{
  std::string const message = composer() << "Den hidtidige udgave af filen " << quoted(path)
                                         << " kunne ikke gemmes: " << reason;
  logging::Log_error() << message;
  throw std::runtime_error(message);
}

bool same_file(fs::path const& a, fs::path const& b)
{
  // lstat looks at a symbolic link itself, not its target. If either path is gone the answer is
  // false, and roll_back() then renames the old file into place.
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

File_rollback::~File_rollback()
{
  if (!committed_ && !kept_.empty()) roll_back();
}

void File_rollback::keep(fs::path const& path)
{
  oops::precondition(!committed_, "keep", "!committed_");
  // The first record wins: a path recorded as absent and created since must still be removed on
  // rollback, not kept as if it had been there.
  for (auto const& kept : kept_)
    if (kept.path == path) return;

  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) throw_keep_error(path, std::strerror(errno));
    kept_.push_back({path, {}});
    return;
  }
  if (S_ISDIR(status.st_mode)) return;

  for (int attempt = 1;; ++attempt) {
    // In the same folder, so that putting it back is one rename.
    auto const old = internal::name_beside(path, ".keep");
    if (system_calls::link(path.c_str(), old.c_str()) == 0) {
      kept_.push_back({path, old});
      return;
    }
    int const error = errno;
    // A taken name leads to another try. EEXIST on attempt 100 falls through to the next line and
    // throws, since links_unsupported() does not count it.
    if (error == EEXIST && attempt < 100) continue;
    if (!links_unsupported(error)) throw_keep_error(path, std::strerror(error));
    std::error_code copy_error;
    fs::copy_file(path, old, copy_error);
    if (copy_error) throw_keep_error(path, copy_error.message());
    kept_.push_back({path, old});
    return;
  }
}

void File_rollback::keep_guarded(fs::path const& path)
{
  // If the second call throws, the data file is already recorded and the destructor still handles
  // it.
  keep(path);
  keep(file_fingerprint::fingerprint_path(path));
}

void File_rollback::commit() noexcept
{
  // From here keep() is refused. A kept file that cannot be removed is only logged, as the change
  // itself stands.
  committed_ = true;
  for (auto const& kept : kept_)
    if (!kept.old.empty() && ::unlink(kept.old.c_str()) != 0)
      logging::Log_warning() << "could not remove " << quoted(kept.old) << ": " << std::strerror(errno);
  kept_.clear();
}

void File_rollback::roll_back() noexcept
{
  logging::Log_warning() << "putting back " << kept_.size() << " files as they were";
  // A set, so that a folder holding several of the files is synced once.
  std::set<fs::path> folders;
  // Newest first: a file created in a folder created by the same change goes
  // before its folder.
  for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
    if (kept->old.empty()) {
      std::error_code error;
      // A path that was never created is no error here; a folder that still has something in it
      // is, and stays.
      fs::remove(kept->path, error);
      if (error) logging::Log_error() << "could not remove " << quoted(kept->path) << ": " << error.message();
    } else if (same_file(kept->old, kept->path)) {
      // Never replaced; a rename between two links of one file does nothing.
      ::unlink(kept->old.c_str());
    } else if (::rename(kept->old.c_str(), kept->path.c_str()) != 0) {
      logging::Log_error() << "could not put back " << quoted(kept->path) << " from " << quoted(kept->old) << ": "
                           << std::strerror(errno);
    }
    folders.insert(internal::folder_of(kept->path));
  }
  for (auto const& folder : folders) internal::sync_folder(folder);
  kept_.clear();
}

}  // namespace quorix
