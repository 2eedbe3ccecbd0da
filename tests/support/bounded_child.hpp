// Work that a fault may make wait for ever (a pipe opened for reading, a
// file that never ends), run in a forked child that is ended once a bound
// has passed, so that such a fault fails the test instead of stalling it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace test_support {

// The text the work returned in the child, or nothing when the child had
// not ended `bound` after it was forked.
inline std::optional<std::string> in_child_within(std::function<std::string()> const& work,
                                                  std::chrono::milliseconds bound)
{
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::string("no pipe");
  pid_t const child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string text;
    try {
      text = work();
    } catch (std::exception const& e) {
      text = std::string("threw: ") + e.what();
    }
    for (std::size_t at = 0; at < text.size();) {
      ssize_t const n = ::write(ends[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return std::string("no fork");
  }
  auto const give_up = std::chrono::steady_clock::now() + bound;
  std::string text;
  bool ended = false;
  for (;;) {
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{ends[0], POLLIN, 0};
    int const ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char bytes[4096];
    ssize_t const n = ::read(ends[0], bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    text.append(bytes, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  if (!ended) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!ended) return std::nullopt;
  return text;
}

}  // namespace test_support
