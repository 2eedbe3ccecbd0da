// A program started for a test, with its standard output and error read
// through pipes and every wait bounded, so a child that hangs fails the test
// instead of stalling it. A child still running when the object goes is
// killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class Child_process {
public:
  // argv[0] is the program's path; nothing passes a shell.
  explicit Child_process(std::vector<std::string> const& argv);
  ~Child_process();
  Child_process(Child_process const&) = delete;
  Child_process& operator=(Child_process const&) = delete;

  // The next line of standard output without its break; null when none came
  // in time or the output ended.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

  // The exit status, or -1 for a child ended by a signal; null when it is
  // still running when the time is up.
  std::optional<int> wait(std::chrono::milliseconds timeout);

  // Everything written on standard error so far (all of it once waited for).
  std::string const& error_output();

  pid_t pid() const { return pid_; }

private:
  void drain(int fd, std::string& into, int timeout_ms);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  // How much of out_text_ read_line has handed out.
  std::size_t out_taken_ = 0;
  std::string err_text_;
  std::optional<int> status_;
};

}  // namespace test_support
