// System calls of the running program made to take longer, as on a slow
// disk or stick, by strace attached to it: the work behind a wait box then
// lasts while keys come or a signal lands. LeakSanitizer, itself a tracer
// at the program's end, cannot run under it: start such a program without
// the leak check.
#pragma once

#include <sys/types.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace end_to_end {

class Slowed_calls {
public:
  // Each sync of a file.
  static constexpr char const* syncs = "fsync,fdatasync,syncfs,sync_file_range";
  // Each read; with a file, each read of that file only.
  static constexpr char const* reads = "read,pread64,readv,preadv";

  // Each of the calls made to take `each` from now on, until the process
  // ends; with `only`, the calls on those files alone.
  Slowed_calls(pid_t pid, std::chrono::milliseconds each, std::string const& calls,
               std::vector<std::filesystem::path> const& only = {})
  {
    auto const delay = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(each).count());
    std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-p", std::to_string(pid),
                                  "-e", "trace=" + calls, "-e", "inject=" + calls + ":delay_exit=" + delay};
    for (auto const& file : only) argv.insert(argv.end(), {"-P", file.string()});
    tracer_ = std::make_unique<test_support::Child_process>(argv);
    // Traced once the process's status names its tracer.
    auto const status = std::filesystem::path("/proc") / std::to_string(pid) / "status";
    for (int i = 0; i < 400; ++i) {
      auto const text = test_support::read_file(status);
      auto const at = text.find("TracerPid:\t");
      if (at != std::string::npos && text.compare(at + 11, 2, "0\n") != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error("strace did not attach: " + tracer_->error_output());
  }
  ~Slowed_calls()
  {
    if (!tracer_->wait(std::chrono::seconds(10))) ::kill(tracer_->pid(), SIGKILL);
  }
  Slowed_calls(Slowed_calls const&) = delete;
  Slowed_calls& operator=(Slowed_calls const&) = delete;

private:
  std::unique_ptr<test_support::Child_process> tracer_;
};

}  // namespace end_to_end
