// A small file the program writes for itself (a change's record, a stopped
// backup's note), read at once whatever stands at its name: opened without
// following a link and without waiting for a pipe's writer, taken only when
// it is a regular file, and read no further than a bound. A tool, a sync
// client or a person may have put anything there; nothing found is waited
// on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quorix::internal {

struct Small_file {
  enum class Refused { no, missing, link, folder, not_a_file, too_long, unreadable };
  Refused refused = Refused::no;
  // The system's error when it is unreadable.
  int error = 0;
  // What the file holds, when it was not refused.
  std::string text;
};

// Up to `limit` bytes; a longer file is refused, unread, unless only its
// beginning is asked for, which is then its first `limit` bytes.
enum class Reading { whole, beginning };
Small_file read_small_file(std::filesystem::path const& path, std::size_t limit, Reading reading = Reading::whole);

}  // namespace quorix::internal
