// Runs a program without a shell and collects what it writes: standard
// output and standard error through one pipe, in the order written, and the
// exit status. The arguments reach the program exactly as given, so no
// quote, "$" or backquote in them can start anything else.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace quorix {

struct Program_run {
  // False when the program could not be started (not on PATH, say); then
  // start_error holds the errno value and nothing else is set.
  bool started = false;
  int start_error = 0;
  // The exit status, or -1 when a signal ended the program.
  int exit_status = -1;
  int signal = 0;
  std::string output;

  bool succeeded() const { return started && exit_status == 0; }
};

// argv[0] is looked up on PATH. Standard input is /dev/null; the program
// inherits no other open file of ours. Waits until the program has ended.
Program_run run_program(std::vector<std::string> const& argv);

// Waits for the child on a thread of its own, so that it is reaped as soon
// as it ends rather than linger until we do, then calls ended with its wait
// status (-1 when none could be had) on that thread. When no thread can be
// started it waits here instead.
void reap_when_ended(int child, std::function<void(int status)> ended = {});

// A removal in a child process that reaps itself as it ends.
class Removal {
public:
  Removal() = default;
  // False when there was nothing to remove or no child could be started;
  // error() then holds errno, or 0.
  bool started() const { return ended_.valid(); }
  int error() const { return error_; }
  // Until the child has ended; at once when none was started.
  void wait() const
  {
    if (ended_.valid()) ended_.wait();
  }

private:
  friend Removal start_removal(std::vector<std::filesystem::path> const& paths, std::function<void()> ended);

  std::shared_future<void> ended_;
  int error_ = 0;
};

// Removes the paths and all they hold in a child process ("/bin/rm -rf"),
// without waiting. The child inherits no open file past standard error, so
// no lock of ours outlives us in it. `ended` runs on the reaping thread once
// the child has ended, before wait() returns; not when no child started.
Removal start_removal(std::vector<std::filesystem::path> const& paths, std::function<void()> ended = {});

}  // namespace quorix
