#include "tests/end_to_end/stopped_share.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/end_to_end/ravnbok_session.hpp"

namespace end_to_end {
namespace {

using namespace std::chrono_literals;

constexpr char const* fusermount = "/usr/bin/fusermount3";
// statfs's f_type of a FUSE mount.
constexpr long fuse_magic = 0x65735546;

bool mounted(std::filesystem::path const& folder)
{
  struct statfs status {};
  return ::statfs(folder.c_str(), &status) == 0 && status.f_type == fuse_magic;
}

bool unmount(std::filesystem::path const& folder)
{
  return test_support::run_program_for_test({fusermount, "-u", "-z", folder.string()}).status == 0;
}

// Forked twice, so that no kill of the test's tree of processes (ctest's
// at its time-out) reaches it: waits until the test's end of `pipe` closes,
// however the test ends, then lets the daemon go on and unmounts, and ends,
// closing `done`. Only calls that are safe after a fork of a process with
// threads, and none of the test's other files held.
[[noreturn]] void guard(int pipe, int done, pid_t daemon, char const* folder)
{
  ::setsid();
  if (::fork() != 0) ::_exit(0);
  int const null = ::open("/dev/null", O_RDWR);
  for (int fd : {0, 1, 2}) ::dup2(null, fd);
  for (int fd = 3; fd < 4096; ++fd)
    if (fd != pipe && fd != done) ::close(fd);
  char byte;
  while (::read(pipe, &byte, 1) != 0 && errno == EINTR) {
  }
  ::kill(daemon, SIGCONT);
  if (pid_t const child = ::fork(); child == 0) {
    ::execl(fusermount, fusermount, "-u", "-z", folder, static_cast<char*>(nullptr));
    ::_exit(127);
  } else if (child > 0) {
    ::waitpid(child, nullptr, 0);
  }
  ::_exit(0);
}

}  // namespace

std::optional<std::string> Stopped_share::unavailable()
{
  int const fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return std::string("/dev/fuse cannot be used here: ") + std::strerror(errno);
  ::close(fuse);
  return std::nullopt;
}

Stopped_share::Stopped_share() : source_(dir_ / "kilde"), mounted_(dir_ / "deling")
{
  std::filesystem::create_directory(source_);
  std::filesystem::create_directory(mounted_);
  daemon_ = std::make_unique<test_support::Child_process>(
      std::vector<std::string>{"/usr/bin/bindfs", "-f", source_.string(), mounted_.string()});
  int watched[2];
  int done[2];
  if (::pipe2(watched, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string const folder = mounted_.string();
  pid_t const first = ::fork();
  if (first == 0) guard(watched[0], done[1], daemon_->pid(), folder.c_str());
  ::close(watched[0]);
  ::close(done[1]);
  watch_ = watched[1];
  guardian_done_ = done[0];
  if (first < 0) throw std::runtime_error("fork failed");
  ::waitpid(first, nullptr, 0);
  for (int i = 0; i < 400 && !mounted(mounted_); ++i) std::this_thread::sleep_for(25ms);
  if (!mounted(mounted_)) throw std::runtime_error("bindfs did not mount: " + daemon_->error_output());
}

Stopped_share::~Stopped_share()
{
  go_on();
  if (!unmount(mounted_)) ADD_FAILURE() << "the share did not unmount";
  if (!daemon_->wait(10s)) ADD_FAILURE() << "bindfs did not end: " << daemon_->error_output();
  // The guardian finds nothing left to do, and ends.
  ::close(watch_);
  pollfd ended{guardian_done_, POLLIN, 0};
  if (::poll(&ended, 1, 10'000) != 1) ADD_FAILURE() << "the share's guardian did not end";
  ::close(guardian_done_);
}

void Stopped_share::stop() { ::kill(daemon_->pid(), SIGSTOP); }

void Stopped_share::go_on() { ::kill(daemon_->pid(), SIGCONT); }

}  // namespace end_to_end
