// A folder on a FUSE mount (bindfs) whose daemon the test can stop: a look
// at anything under it then waits in the kernel, as on a network share that
// has stopped answering, until the daemon goes on. However the test ends,
// a guardian process of its own lets the daemon go on and unmounts, so that
// a test that hangs and is killed leaves neither a stopped daemon nor a
// mount behind.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace end_to_end {

class Stopped_share {
public:
  // Why no FUSE mount can be made here (/dev/fuse cannot be used), or
  // nullopt.
  static std::optional<std::string> unavailable();

  // Mounts a folder of its own; throws when it cannot.
  Stopped_share();
  // Lets the daemon go on, unmounts and removes the folder.
  ~Stopped_share();
  Stopped_share(Stopped_share const&) = delete;
  Stopped_share& operator=(Stopped_share const&) = delete;

  // The mounted folder; what goes in it lies in a folder beside it.
  std::filesystem::path const& folder() const { return mounted_; }
  std::filesystem::path const& underneath() const { return source_; }
  void stop();
  void go_on();

private:
  test_support::Temp_dir dir_;
  std::filesystem::path source_;
  std::filesystem::path mounted_;
  std::unique_ptr<test_support::Child_process> daemon_;
  // Closed by the test to tell the guardian that it ends, and by the
  // guardian when it has.
  int watch_ = -1;
  int guardian_done_ = -1;
};

}  // namespace end_to_end
