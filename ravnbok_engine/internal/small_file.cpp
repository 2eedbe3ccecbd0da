#include "ravnbok_engine/internal/small_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ravnbok_engine/on_scope_exit.hpp"

namespace quorix::internal {

Small_file read_small_file(std::filesystem::path const& path, std::size_t limit, Reading reading)
{
  using enum Small_file::Refused;
  Small_file file;
  auto const refused = [&](Small_file::Refused why, int error = 0) {
    file.refused = why;
    file.error = error;
    file.text.clear();
    return file;
  };
  // A pipe opened without O_NONBLOCK waits for a writer; a device is never
  // read, as it is no regular file.
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) return refused(missing);
  if (fd < 0 && errno == ELOOP) return refused(link);
  if (fd < 0) return refused(unreadable, errno);
  On_scope_exit const close_it([fd] { ::close(fd); });
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refused(unreadable, errno);
  if (S_ISDIR(status.st_mode)) return refused(folder);
  if (!S_ISREG(status.st_mode)) return refused(not_a_file);
  bool const whole = reading == Reading::whole;
  if (whole && static_cast<std::uintmax_t>(status.st_size) > limit) return refused(too_long);
  // Sized by what the file holds now, one byte more telling a file that
  // grew while it was read; never more than one byte past the bound.
  std::size_t const room = whole ? limit + 1 : limit;
  file.text.resize(std::min(static_cast<std::size_t>(status.st_size) + 1, room));
  std::size_t got = 0;
  for (;;) {
    if (got == file.text.size()) {
      if (got == room) break;
      file.text.resize(std::min(got * 2, room));
    }
    ssize_t const n = ::read(fd, file.text.data() + got, file.text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(unreadable, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return refused(too_long);
  file.text.resize(got);
  return file;
}

}  // namespace quorix::internal
