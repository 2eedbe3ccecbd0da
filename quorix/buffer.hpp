// A read-only, random-access reader of one file's bytes through a window of
// at least 2048 bytes. Reads never refill the window by themselves: a decoder
// asks can_get() first and then reads inside the window. Not a stream and not
// a parser: it knows nothing of the formats read through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "quorix/regular_file.hpp"

namespace quorix {

class Buffer {
public:
  using signature = std::span<std::uint8_t const>;

  // Refuses a pipe, a device or a folder unread, by name, as
  // Regular_file_stream does: the file may be any that a user picked.
  Buffer(std::filesystem::path const& path, bool big_endian);
  Buffer(Buffer const&) = delete;
  Buffer& operator=(Buffer const&) = delete;

  // The byte order of read16 and read32; the owner sets it from the data.
  bool big_endian;

  long long get_position() const { return window_start + window_pos; }
  bool set_position(long long offset);
  bool advance(long n) { return set_position(get_position() + n); }
  bool can_get(unsigned n);
  bool get_absolute(long long offset, unsigned n);

  void bounds_check(long index) const;
  bool at_offset(long offset, signature expected) const;
  bool consume(signature expected);

  int read_byte(long offset) const;
  int read_be16(long offset) const;
  int read_se16(long offset) const;
  unsigned read16(long offset) const;
  std::int64_t read_be32(long offset) const;
  std::int64_t read_se32(long offset) const;
  std::int64_t read32(long offset) const;
  std::string read_string(long offset, unsigned n) const;
  std::string read_string(unsigned n) const { return read_string(0, n); }

private:
  std::vector<std::uint8_t> window;
  std::filesystem::path path;
  Regular_file_stream file;
  long long window_start = 0;
  long long window_pos = 0;

  std::uint8_t byte_at(long offset) const;
};

}  // namespace quorix
