/*
 * Serves a file's bytes from a window held in memory and decodes them as numbers of 8, 16 or 32
 * bits in either byte order. The window begins at file offset window_start, and the current
 * position lies window_pos bytes into it; the offsets given to the reads count from that position.
 * A caller moves with set_position() or advance(), asks can_get() for the bytes it needs, then
 * reads. After construction only get_absolute() touches the file, and it replaces the whole
 * window.
 */
#include "quorix/buffer.hpp"

#include <algorithm>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"

namespace quorix {

namespace {
constexpr unsigned smallest_window = 2048;
}

Buffer::Buffer(std::filesystem::path const& path_, bool big_endian_)
    : big_endian(big_endian_), path(path_), file(path_)
{
  if (!file.is_open())
    throw std::runtime_error(composer() << "failed to open file" << quoted_path(path) << " for reading");
}

bool Buffer::get_absolute(long long offset, unsigned n)
{
  window_start = offset;
  window_pos = 0;
  window.resize(std::max(n, smallest_window));
  // An earlier refill that met the end of the file must not spoil this one.
  file.clear();
  if (offset < 0 || !file.seekg(offset, std::ios::beg)) {
    file.clear();
    window.clear();
    return false;
  }
  file.read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(window.size()));
  // Meeting the end of the file sets only eofbit and failbit, which is expected here; badbit marks
  // a real failure.
  if (file.bad()) {
    window.clear();
    throw std::runtime_error(composer() << "error reading file" << quoted_path(path));
  }
  window.resize(static_cast<std::size_t>(file.gcount()));
  // Near the end of the file the window is short but kept: with 10 bytes left, n = 16 gives false,
  // yet those 10 can still be read.
  return window.size() >= n;
}

bool Buffer::can_get(unsigned n)
{
  if (static_cast<long long>(window.size()) - window_pos >= static_cast<long long>(n)) return true;
  // At position 2040 of a 2048-byte window only 8 bytes are left, so a request for 16 reloads the
  // window from 2040.
  return get_absolute(get_position(), n);
}

bool Buffer::set_position(long long offset)
{
  // The offset just past the window counts as inside; the next can_get() refills from there.
  if (offset < window_start || offset > window_start + static_cast<long long>(window.size()))
    return get_absolute(offset, 0);
  window_pos = offset - window_start;
  return true;
}

void Buffer::bounds_check(long index) const
{
  // A negative index is as far outside the window as one past its end.
  if (index < 0 || static_cast<unsigned long>(index) >= window.size())
    throw std::range_error("Buffer::bounds_check");
}

bool Buffer::at_offset(long offset, signature expected) const
{
  if (expected.empty()) return true;
  long const first = static_cast<long>(window_pos) + offset;
  bounds_check(first + static_cast<long>(expected.size()) - 1);
  // A negative offset can put the first byte before the window while the last lies inside, so both
  // ends are checked.
  bounds_check(first);
  return std::equal(expected.begin(), expected.end(), window.begin() + first);
}

bool Buffer::consume(signature expected)
{
  if (!at_offset(0, expected)) return false;
  advance(static_cast<long>(expected.size()));
  return true;
}

std::uint8_t Buffer::byte_at(long offset) const
{
  long long const index = window_pos + offset;
  if (index < 0 || static_cast<unsigned long long>(index) >= window.size())
    throw std::out_of_range("Buffer: read outside the window");
  return window[static_cast<std::size_t>(index)];
}

int Buffer::read_byte(long offset) const { return byte_at(offset); }

int Buffer::read_be16(long offset) const { return byte_at(offset) << 8 | byte_at(offset + 1); }

int Buffer::read_se16(long offset) const { return byte_at(offset + 1) << 8 | byte_at(offset); }

unsigned Buffer::read16(long offset) const
{
  return static_cast<unsigned>(big_endian ? read_be16(offset) : read_se16(offset));
}

namespace {
// The 32 bits as a signed 32-bit number: 2^31 and above come out negative.
std::int64_t widen(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
}  // namespace

std::int64_t Buffer::read_be32(long offset) const
{
  // The bytes are widened to unsigned first: as an int, 0x80 << 24 would not fit.
  return widen(std::uint32_t{byte_at(offset)} << 24 | std::uint32_t{byte_at(offset + 1)} << 16 |
               std::uint32_t{byte_at(offset + 2)} << 8 | byte_at(offset + 3));
}

std::int64_t Buffer::read_se32(long offset) const
{
  return widen(std::uint32_t{byte_at(offset + 3)} << 24 | std::uint32_t{byte_at(offset + 2)} << 16 |
               std::uint32_t{byte_at(offset + 1)} << 8 | byte_at(offset));
}

std::int64_t Buffer::read32(long offset) const { return big_endian ? read_be32(offset) : read_se32(offset); }

std::string Buffer::read_string(long offset, unsigned n) const
{
  if (n == 0) return {};
  // Both calls serve only to throw; the iterators below check nothing.
  byte_at(offset);
  byte_at(offset + static_cast<long>(n) - 1);
  auto const first = window.begin() + static_cast<long>(window_pos) + offset;
  return std::string(first, first + n);
}

}  // namespace quorix
