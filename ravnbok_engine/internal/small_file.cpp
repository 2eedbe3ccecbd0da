/*
 * Maps each way the open can be refused to the caller's own reason, then holds a whole read to the
 * limit twice: by the size on opening, and by the bytes that came.
 */
#include "ravnbok_engine/internal/small_file.hpp"

#include <cstdint>
#include <utility>

#include "quorix/regular_file.hpp"

namespace quorix::internal {

Small_file read_small_file(std::filesystem::path const& path, std::size_t limit, Reading reading)
{
  using enum Small_file::Refused;
  Small_file file;
  // Returns a copy of `file` whose text is still empty, since the text is filled only after the
  // last check.
  auto const refused = [&](Small_file::Refused why, int error = 0) {
    file.refused = why;
    file.error = error;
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
  bool const whole = reading == Reading::whole;
  if (whole && static_cast<std::uintmax_t>(opened.status().st_size) > limit) return refused(too_long);
  // One byte past the bound tells a file that grew while it was read.
  auto read = opened.read_up_to(whole ? limit + 1 : limit);
  if (!read) return refused(unreadable, opened.error());
  // With a limit of 100, a whole read asks for 101 bytes, and getting all 101 means too long; a
  // beginning asks for 100, so a longer file is cut, not refused.
  if (read->size() > limit) return refused(too_long);
  file.text = std::move(*read);
  return file;
}

}  // namespace quorix::internal
