// A folder on a FUSE mount (bindfs) whose daemon the test can stop: a look
// at anything under it then waits in the kernel, as on a network share that
// has stopped answering, until the daemon goes on. However the test ends,
// a guardian process of its own lets the daemon go on and unmounts, so that
// a test that hangs and is killed leaves neither a stopped daemon nor a
// mount behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tests/end_to_end/ravnbok_session.hpp"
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

// Declared after the program's session, the share answers again as this
// goes, before the session does: a program the share holds in the kernel
// ends only then, whatever ends the test.
class Share_answers_at_the_end {
public:
  explicit Share_answers_at_the_end(Stopped_share& share) : share_(share) {}
  ~Share_answers_at_the_end() { share_.go_on(); }
  Share_answers_at_the_end(Share_answers_at_the_end const&) = delete;
  Share_answers_at_the_end& operator=(Share_answers_at_the_end const&) = delete;

private:
  Stopped_share& share_;
};

// The program started without the leak check: LeakSanitizer stops every
// thread at the end, and one held by the share in the kernel never stops.
inline void start_beside_a_share(std::optional<test_support::Ravnbok_session>& session,
                                 test_support::Ravnbok_session::Options options)
{
  auto const* const asan = std::getenv("ASAN_OPTIONS");
  test_support::Scoped_env const no_leak_check("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
  session.emplace(std::move(options));
}

}  // namespace end_to_end
