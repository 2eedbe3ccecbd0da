#include "ravnbok_engine/internal/small_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "quorix/regular_file.hpp"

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
  Regular_file opened(path, Regular_file::Links::refuse);
  switch (opened.refused()) {
  case Regular_file::Refused::no: break;
  case Regular_file::Refused::missing: return refused(missing);
  case Regular_file::Refused::link: return refused(link);
  case Regular_file::Refused::folder: return refused(folder);
  case Regular_file::Refused::not_a_file: return refused(not_a_file);
  case Regular_file::Refused::unreadable: return refused(unreadable, opened.error());
  }
  auto const& status = opened.status();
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
    ssize_t const n = opened.fd().read_some(file.text.data() + got, file.text.size() - got);
    if (n < 0) return refused(unreadable, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return refused(too_long);
  file.text.resize(got);
  return file;
}

}  // namespace quorix::internal
