// Runs a program without a shell and collects what it writes: standard
// output and standard error through one pipe, in the order written, and the
// exit status. The arguments reach the program exactly as given, so no
// quote, "$" or backquote in them can start anything else.
#pragma once

#include <filesystem>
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

// Removes the paths and all they hold in a child process ("/bin/rm -rf"),
// without waiting: the caller reaps the returned child (waitpid). The child
// inherits no open file past standard error, so no lock of ours outlives
// us in it. Returns 0 when there is nothing to remove, -1 with errno set
// when the child could not be started.
int start_removal(std::vector<std::filesystem::path> const& paths);

}  // namespace quorix
