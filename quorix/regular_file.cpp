#include "quorix/regular_file.hpp"

#include <algorithm>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <limits>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"

namespace quorix {

namespace {

int open_for_reading(std::filesystem::path const& path, Regular_file::Links links)
{
  // Without O_NONBLOCK a pipe's open waits for a writer; O_NOCTTY keeps a
  // terminal linked here from becoming the program's.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Regular_file::Links::refuse) flags |= O_NOFOLLOW;
  return ::open(path.c_str(), flags);
}

}  // namespace

Regular_file::Regular_file(std::filesystem::path path, Links links)
    : path_(std::move(path)), fd_(open_for_reading(path_, links))
{
  using enum Refused;
  if (!fd_.valid()) {
    error_ = errno;
    refused_ = error_ == ENOENT                              ? missing
               : error_ == ELOOP && links == Links::refuse ? link
                                                           : unreadable;
    return;
  }
  if (::fstat(fd_.get(), &status_) != 0) {
    error_ = errno;
    refused_ = unreadable;
  } else if (S_ISDIR(status_.st_mode)) {
    refused_ = folder;
  } else if (!S_ISREG(status_.st_mode)) {
    refused_ = not_a_file;
  }
  if (refused_ != no) fd_.close();
}

void Regular_file::refuse_other_kinds() const
{
  // Told as unreadable or as a failed check, either would send the user
  // looking for a damaged file.
  if (refused_ == Refused::folder)
    throw std::runtime_error(composer() << "Filen " << quoted_path(path_) << " er ikke en fil, men en folder");
  if (refused_ == Refused::not_a_file)
    throw std::runtime_error(composer() << "Filen " << quoted_path(path_) << " er ikke en almindelig fil");
}

std::optional<std::string> Regular_file::read_up_to(std::size_t room)
{
  // Sized by what the file holds now, one byte more telling a file that
  // grew while it was read.
  auto const size = static_cast<std::size_t>(std::max<off_t>(status_.st_size, 0));
  std::string bytes(size < room ? size + 1 : room, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got == room) break;
      bytes.resize(got <= room / 2 ? got * 2 : room);
    }
    ssize_t const n = fd_.read_some(bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      error_ = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> Regular_file::read_whole(std::filesystem::path const& path)
{
  Regular_file file(path);
  file.refuse_other_kinds();
  if (!file.is_open()) return std::nullopt;
  return file.read_up_to(std::numeric_limits<std::size_t>::max());
}

Regular_file_stream::Regular_file_stream(std::filesystem::path const& path) : std::istream(nullptr)
{
  Regular_file file(path);
  file.refuse_other_kinds();
  if (!file.is_open()) {
    setstate(std::ios::failbit);
    return;
  }
  // The buffer owns the descriptor from here, and closes it.
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(file.fd().release(), std::ios::in | std::ios::binary);
  rdbuf(buffer_.get());
}

Regular_file_stream::~Regular_file_stream() = default;

}  // namespace quorix
