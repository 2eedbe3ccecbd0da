// An owned POSIX file descriptor, closed when the object goes. For the
// places that need open() flags the standard streams cannot give
// (O_NOFOLLOW above all).
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace quorix {

class unique_fd {
public:
  explicit unique_fd(int fd) : fd_(fd) {}
  ~unique_fd()
  {
    if (fd_ >= 0) ::close(fd_);
  }
  unique_fd(unique_fd const&) = delete;
  unique_fd& operator=(unique_fd const&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Hands the descriptor to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }

  // Closes now, so that a failure the close reports can be acted on.
  bool close()
  {
    int const fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  // The count read, retried on interruption; -1 on error.
  ssize_t read_some(char* buffer, std::size_t count) const
  {
    ssize_t n;
    do n = ::read(fd_, buffer, count);
    while (n < 0 && errno == EINTR);
    return n;
  }

  // Writes all of it; false on error.
  bool write_all(char const* bytes, std::size_t count) const
  {
    while (count > 0) {
      ssize_t const n = ::write(fd_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

private:
  int fd_;
};

}  // namespace quorix
