// A file the program reads as its own (a book's data files and their
// checksums, the settings, the index, a change's record) or that a user
// picked or dropped, opened whatever stands at its name: the open of a pipe
// does not wait for a writer, and anything but a regular file is refused
// before a byte of it is read. A tool, a sync client or a person may have
// put anything there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <sys/stat.h>

#include "quorix/internal/unique_fd.hpp"

namespace quorix {

class Regular_file {
public:
  // A link is followed unless refused: a user may have linked a data file
  // elsewhere.
  enum class Links { follow, refuse };
  enum class Refused { no, missing, link, folder, not_a_file, unreadable };

  explicit Regular_file(std::filesystem::path path, Links links = Links::follow);

  Refused refused() const { return refused_; }
  bool is_open() const { return refused_ == Refused::no; }
  // The system's error when unreadable.
  int error() const { return error_; }
  std::filesystem::path const& path() const { return path_; }
  // While open.
  unique_fd& fd() { return fd_; }
  struct stat const& status() const { return status_; }

  // Throws std::runtime_error naming the file when it is a folder ("Filen
  // "…" er ikke en fil, men en folder") or no regular file ("Filen "…" er
  // ikke en almindelig fil"), such as a pipe or a device.
  void refuse_other_kinds() const;

  // While open: the bytes from where the file stands, `room` of them at
  // most, read as they come whatever the size said; nothing when a read
  // fails, error() then saying why.
  std::optional<std::string> read_up_to(std::size_t room);

  // All the bytes of the file at `path`, refused as above when it is a
  // folder or no regular file; nothing when it cannot be opened or read.
  static std::optional<std::string> read_whole(std::filesystem::path const& path);

private:
  std::filesystem::path path_;
  unique_fd fd_;
  struct stat status_ {};
  Refused refused_ = Refused::no;
  int error_ = 0;
};

// The file at `path` read as a stream, for the readers that take one: a
// file the user picked, which may be anything. Opened and refused as
// Regular_file opens and refuses (a link is followed), it then reads and
// seeks as an std::ifstream would.
class Regular_file_stream : public std::istream {
public:
  // Throws as Regular_file::refuse_other_kinds(); a file that cannot be
  // opened leaves the stream failed.
  explicit Regular_file_stream(std::filesystem::path const& path);
  ~Regular_file_stream() override;
  Regular_file_stream(Regular_file_stream const&) = delete;
  Regular_file_stream& operator=(Regular_file_stream const&) = delete;

  bool is_open() const { return buffer_ != nullptr; }

private:
  std::unique_ptr<std::streambuf> buffer_;
};

}  // namespace quorix
