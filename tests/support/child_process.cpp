/*
 * Starts a program and collects its output through two pipes. read_line and wait both keep
 * emptying the pipes while they wait, since a child that fills a pipe blocks and would never exit.
 * Either may find the child ended and reap it; status_ then holds the result, and the pid is not
 * waited for again.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

Child_process::Child_process(std::vector<std::string> const& argv)
{
  int out[2];
  int err[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on its
  // standard output and error stay open.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> args;
  for (auto const& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int const failed = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (failed != 0) throw std::runtime_error("cannot start " + argv.at(0));
}

Child_process::~Child_process()
{
  // A reaped pid may already belong to another process, and kill with -1 would signal every
  // process it may, so both cases are left out.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(out_);
  ::close(err_);
}

void Child_process::drain(int fd, std::string& into, int timeout_ms)
{
  pollfd ready{fd, POLLIN, 0};
  // What is there, up to 4 MB: a child that writes megabytes is not held up
  // by the waits between reads, nor one that never stops writing the reader.
  for (int wait = timeout_ms, reads = 0; reads < 64 && ::poll(&ready, 1, wait) > 0; wait = 0, ++reads) {
    std::array<char, 65536> buffer;
    auto const n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) return;
    into.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

std::optional<std::string> Child_process::read_line(std::chrono::milliseconds timeout)
{
  auto const deadline = std::chrono::steady_clock::now() + timeout;
  while (out_text_.find('\n', out_taken_) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    auto const before = out_text_.size();
    drain(out_, out_text_, 50);
    drain(err_, err_text_, 0);
    // status_ is looked at after the drain and set further down, so the pipe is read once more
    // after the child is seen to have ended, and its last lines are not lost.
    if (out_text_.size() == before && status_) return std::nullopt;
    if (!status_) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
  }
  auto const end = out_text_.find('\n', out_taken_);
  auto line = out_text_.substr(out_taken_, end - out_taken_);
  out_taken_ = end + 1;
  // Lines taken go now and then, not each time: megabytes of lines are
  // read in linear time.
  if (out_taken_ > out_text_.size() / 2) {
    out_text_.erase(0, out_taken_);
    out_taken_ = 0;
  }
  return line;
}

std::optional<int> Child_process::wait(std::chrono::milliseconds timeout)
{
  auto const deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    drain(out_, out_text_, 20);
    drain(err_, err_text_, 20);
  }
  return status_;
}

std::string const& Child_process::error_output()
{
  if (status_) {
    std::string::size_type before = 0;
    // One drain stops after 64 reads, so it is repeated until a round brings nothing new.
    do {
      before = err_text_.size();
      drain(err_, err_text_, 0);
    } while (err_text_.size() != before);
  }
  return err_text_;
}

}  // namespace test_support
