// The running process's own temporary folder: one numbered folder per
// process inside a base folder private to this user, claimed by a lock file
// and removed at the end. Not a general temporary-file helper: see
// temporary_directory for folders that go with their object. What is
// written in it is thrown away, at the latest by the next start, so nothing
// in it is synced to disk (a scratch folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorix/run_program.hpp"
#include "quorix/sentinel.hpp"
#include "ravnbok_engine/scratch_folder.hpp"

namespace quorix {

class Process_tempdir {
public:
  // Finds the leftovers of ended processes with this prefix, for sweep(),
  // then claims the first free prefix + number from 0; a leftover's number
  // is not given out while it is there. Throws std::runtime_error when no
  // private base folder can be had or no folder can be made in it.
  explicit Process_tempdir(std::u8string const& prefix);
  // Removes the folder with everything in it; get() keeps the old path.
  ~Process_tempdir();
  Process_tempdir(Process_tempdir const&) = delete;
  Process_tempdir& operator=(Process_tempdir const&) = delete;

  // Empty until a Process_tempdir has been made; fixed after start-up, so any
  // thread may read it.
  static std::filesystem::path const& get();
  // A new folder named by a random UUID; the caller removes it, or it goes
  // with the process's folder.
  static std::filesystem::path make_subdir();

  // The folder, private to this user (mode 0700), in which the processes'
  // folders lie: "ravnbok-" + user id in the system temporary folder, or
  // "ravnbok" in $XDG_RUNTIME_DIR when the first is not safely ours.
  static std::filesystem::path private_base();

  // Starts the removal of the leftovers in a child process, which the
  // program does not wait for: a crashed or early-closed process can leave
  // a self-test's books. Each is locked again first and removed under that
  // lock; one whose number a new process has claimed since stays. Once;
  // what is not swept goes at a later start.
  void sweep();
  // Waits until the leftovers are gone; tests only.
  void wait_for_sweep();

private:
  Sentinel lock_;
  std::optional<Scratch_folder> scratch_;
  std::vector<std::filesystem::path> stale_;
  Removal sweeper_;
  static std::filesystem::path dir;
};

}  // namespace quorix
