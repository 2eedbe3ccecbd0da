// The system calls by which the book's files are written, replaced and
// removed, each behind one hook, so that a test can make any one of them fail
// the way a full disk or a failing drive would, or stop the process there as
// a crash would. Without a hook they are the plain calls.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "ravnbok_engine/scratch_folder.hpp"

namespace quorix::system_calls {

enum class call { open, write, fsync, close, rename, link, unlink, mkdir, truncate, stat };

// Given the call about to be made: 0 lets it run, anything else is the errno
// it fails with instead. A hook may also end the process (_exit) in place of
// the call.
using fault_hook = std::function<int(call)>;

inline fault_hook& hook()
{
  static fault_hook installed;
  return installed;
}

// Installs a hook for one scope; tests only.
class scoped_fault_hook {
public:
  explicit scoped_fault_hook(fault_hook h) { hook() = std::move(h); }
  ~scoped_fault_hook() { hook() = nullptr; }
  scoped_fault_hook(scoped_fault_hook const&) = delete;
  scoped_fault_hook& operator=(scoped_fault_hook const&) = delete;
};

inline bool injected(call c)
{
  if (!hook()) return false;
  int const error = hook()(c);
  if (error == 0) return false;
  errno = error;
  return true;
}

inline int open(char const* path, int flags, mode_t mode = 0)
{
  return injected(call::open) ? -1 : ::open(path, flags, mode);
}

inline ssize_t write(int fd, void const* bytes, std::size_t count)
{
  return injected(call::write) ? -1 : ::write(fd, bytes, count);
}

inline int fsync(int fd) { return injected(call::fsync) ? -1 : ::fsync(fd); }

// Data and length only; stopped and failed as an fsync.
inline int fdatasync(int fd) { return injected(call::fsync) ? -1 : ::fdatasync(fd); }

// Every file of the file system holding fd; stopped and failed as an fsync.
inline int syncfs(int fd) { return injected(call::fsync) ? -1 : ::syncfs(fd); }

// The same, but a file that lies in a scratch folder is not synced.
inline int fsync(int fd, std::filesystem::path const& file) { return Scratch_folder::holds(file) ? 0 : fsync(fd); }

inline int close(int fd)
{
  // A descriptor is released even when the close reports an error.
  if (injected(call::close)) {
    int const error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return ::close(fd);
}

// Every byte, or false with errno set; a short write goes on where it stopped.
inline bool write_all(int fd, char const* bytes, std::size_t count)
{
  while (count > 0) {
    ssize_t const n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// write_all at a place in the file, leaving the file's offset as it was.
inline bool pwrite_all(int fd, char const* bytes, std::size_t count, off_t at)
{
  while (count > 0) {
    ssize_t const n = injected(call::write) ? -1 : ::pwrite(fd, bytes, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies count bytes from where `in` stands to where `out` stands, inside
// the system where it can. Counts as a write for the hook; a source that
// ends early fails with EIO.
inline bool copy_all(int in, int out, std::size_t count)
{
  if (injected(call::write)) return false;
  bool by_system = true;
  char block[64 * 1024];
  while (count > 0) {
    ssize_t n = -1;
    if (by_system) {
      n = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        by_system = false;
        continue;
      }
    } else {
      n = ::read(in, block, std::min(count, sizeof block));
      if (n > 0 && !write_all(out, block, static_cast<std::size_t>(n))) return false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

inline int rename(char const* from, char const* to) { return injected(call::rename) ? -1 : ::rename(from, to); }

inline int link(char const* from, char const* to) { return injected(call::link) ? -1 : ::link(from, to); }

// Gives a file opened without a name (O_TMPFILE) the name `to`; a name that
// is taken fails with EEXIST. Counts as a link for the hook.
inline int link_open_file(int fd, char const* to)
{
  if (injected(call::link)) return -1;
  char from[32];
  ::snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

inline int unlink(char const* path) { return injected(call::unlink) ? -1 : ::unlink(path); }

inline int mkdir(char const* path, mode_t mode) { return injected(call::mkdir) ? -1 : ::mkdir(path, mode); }

inline int ftruncate(int fd, off_t length) { return injected(call::truncate) ? -1 : ::ftruncate(fd, length); }

// A hook may hold this one as a share that has stopped answering holds it.
inline int stat(char const* path, struct stat* status) { return injected(call::stat) ? -1 : ::stat(path, status); }

}  // namespace quorix::system_calls
