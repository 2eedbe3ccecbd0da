#include "ravnbok_engine/process_tempdir.hpp"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/run_program.hpp"
#include "quorix/u8path.hpp"
#include "quorix/uuid_generator.hpp"

namespace quorix {

namespace fs = std::filesystem;

fs::path Process_tempdir::dir;

namespace {

// Far more numbers than running processes; past it the base is unusable.
constexpr int max_candidates = 1000;

// A folder that no other user can read, write or have swapped for a link:
// made here with mode 0700, or made earlier by this user.
bool make_private_folder(fs::path const& folder)
{
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
    return false;
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

bool owned_by_this_user(fs::path const& entry)
{
  struct stat status {};
  return ::lstat(entry.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

// Only names this program gives its folders: the prefix and a number.
bool is_process_folder_name(std::string const& name, std::string const& prefix)
{
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// The unlocked folders and files of ended processes. Their numbers stay
// taken until they are gone, so no new process is given one of them.
std::vector<fs::path> stale_entries(fs::path const& base, std::string const& prefix)
{
  std::vector<fs::path> stale;
  std::error_code error;
  for (auto it = fs::directory_iterator(base, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    auto const name = it->path().filename().string();
    if (!is_process_folder_name(name, prefix) || !owned_by_this_user(it->path())) continue;
    std::error_code locked;
    Sentinel lock(it->path(), locked, 1);
    if (locked) continue;  // a running process's folder
    logging::Log_debug() << "clean out old temporary directory " << name;
    stale.push_back(it->path());
  }
  return stale;
}

}  // namespace

fs::path Process_tempdir::private_base()
{
  auto const per_user = fs::temp_directory_path() / ("ravnbok-" + std::to_string(::geteuid()));
  if (make_private_folder(per_user)) return per_user;
  // Somebody else holds that name in a shared folder; the runtime folder
  // is this user's alone.
  if (char const* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && fs::path(runtime).is_absolute()) {
    auto const in_runtime = fs::path(runtime) / "ravnbok";
    if (owned_by_this_user(runtime) && make_private_folder(in_runtime)) return in_runtime;
  }
  throw std::runtime_error(composer() << "Ravnbok kunne ikke oprette en privat mappe til midlertidige filer: \""
                                      << per_user.native() << "\" tilhører en anden bruger eller er ikke en mappe");
}

Process_tempdir::Process_tempdir(std::u8string const& prefix)
{
  auto const base = private_base();
  auto const plain_prefix = u8string_to_string(prefix);
  stale_ = stale_entries(base, plain_prefix);

  for (int n = 0; n < max_candidates; ++n) {
    auto const candidate = base / (plain_prefix + std::to_string(n));
    std::error_code error;
    if (fs::exists(fs::symlink_status(candidate, error))) continue;
    logging::Log_debug() << "creating temporary directory " << candidate.native();
    // Locked before it exists, so two processes starting together never
    // share a folder.
    Sentinel lock(candidate, error, 1);
    if (error) continue;
    if (::mkdir(candidate.c_str(), 0700) != 0) continue;
    lock_ = std::move(lock);
    dir = candidate;
    scratch_.emplace(dir);
    return;
  }
  throw std::runtime_error(composer() << "Ravnbok kunne ikke oprette en midlertidig mappe i \"" << base.native()
                                      << "\"");
}

Process_tempdir::~Process_tempdir()
{
  if (dir.empty()) return;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

void Process_tempdir::sweep()
{
  if (stale_.empty() || sweeper_.started()) return;
  // Since the start listed them, a leftover may have gone and its number
  // been claimed by a new process, which holds its lock from before its
  // folder exists: each is locked again now, and held until it is gone.
  auto held = std::make_shared<std::vector<Sentinel>>();
  std::vector<fs::path> unlocked;
  for (auto const& entry : stale_) {
    std::error_code locked;
    Sentinel lock(entry, locked, 1);
    if (locked) {
      logging::Log_debug() << "temporary directory in use again, kept: " << entry.filename().native();
      continue;
    }
    held->push_back(std::move(lock));
    unlocked.push_back(entry);
  }
  stale_.clear();
  sweeper_ = start_removal(unlocked, [held]() mutable { held.reset(); });
  if (!sweeper_.started() && !unlocked.empty()) {
    logging::Log_warning() << "old temporary folders removed in the process: " << std::strerror(sweeper_.error());
    for (auto const& entry : unlocked) {
      std::error_code ignored;
      fs::remove_all(entry, ignored);
    }
  }
}

void Process_tempdir::wait_for_sweep() { sweeper_.wait(); }

fs::path const& Process_tempdir::get() { return dir; }

fs::path Process_tempdir::make_subdir()
{
  oops::precondition(!dir.empty(), "make_subdir", "!dir.empty()");
  auto const folder = dir / UUID_generator::generate();
  fs::create_directory(folder);
  return folder;
}

}  // namespace quorix
