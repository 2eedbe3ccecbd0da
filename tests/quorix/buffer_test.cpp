/*
 * Checks Buffer, which reads a file through a window of at most 2048 bytes. set_position and
 * advance move the current position, can_get makes sure that enough bytes from there are loaded,
 * and the read functions take offsets relative to that position. Reads outside the window throw
 * instead of loading more, so callers ask can_get first. The tests use files whose content tells
 * which offset a byte came from.
 */
#include "quorix/buffer.hpp"

#include <array>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

// Byte i of the file is i % 251, so every offset tells what it should hold.
std::string counting_bytes(std::size_t n)
{
  std::string bytes(n, '\0');
  // A period of 256 would put the same byte at offsets 0 and 2048, hiding a window that is one
  // whole length off. With 251, offset 2048 holds 40 while offset 0 holds 0.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

int expected_at(long long offset) { return static_cast<int>(offset % 251); }

// Overwrites the file in place, so a read that reaches the file sees other bytes
// than one served from the window.
void scribble_over(std::filesystem::path const& path, std::size_t size)
{
  // Opening for both reading and writing keeps the file's length; opening for writing alone would
  // empty it first.
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.write(std::string(size, '\xEE').data(), static_cast<std::streamsize>(size));
}

}  // namespace

TEST(Buffer, RefillsFromAnyOffsetAndServesTheWindowWithoutTheFile)
{
  Temp_dir dir;
  auto const path = dir / "data";
  write_file(path, counting_bytes(3000));
  Buffer buffer(path, true);

  // Asking for 8 bytes loads a full window, so index 2047 can be read and 2048 cannot.
  ASSERT_TRUE(buffer.can_get(8));
  EXPECT_EQ(buffer.read_byte(2047), expected_at(2047));
  EXPECT_THROW(buffer.read_byte(2048), std::out_of_range);

  // Near the end the window is cut to what the file holds.
  ASSERT_TRUE(buffer.set_position(2040));
  // 2040 + 16 passes the window's end at 2048, so it is loaded again from 2040. The file has 3000
  // - 2040 = 960 bytes left, which makes 959 the last index.
  ASSERT_TRUE(buffer.can_get(16));
  EXPECT_EQ(buffer.get_position(), 2040);
  EXPECT_EQ(buffer.read_byte(959), expected_at(2999));
  EXPECT_THROW(buffer.read_byte(960), std::out_of_range);

  // Having met the end of the file does not spoil a refill further back.
  ASSERT_TRUE(buffer.set_position(10));
  // No can_get stands between, so a move to before the window must itself leave the bytes ready to
  // read.
  EXPECT_EQ(buffer.read_byte(2047), expected_at(2057));

  scribble_over(path, 3000);
  // The window now covers offsets 10 to 2057, so 1000 to 1003 come from memory and still show the
  // old bytes.
  ASSERT_TRUE(buffer.set_position(1000));
  ASSERT_TRUE(buffer.can_get(4));
  EXPECT_EQ(buffer.read_byte(0), expected_at(1000)) << "served from the window";

  // A request reaching past the window refills from the current position.
  ASSERT_TRUE(buffer.set_position(2050));
  ASSERT_TRUE(buffer.can_get(16));
  EXPECT_EQ(buffer.read_byte(0), 0xEE);
  EXPECT_EQ(buffer.get_position(), 2050);
}

TEST(Buffer, PositionsAtTheWindowEndPastTheFileAndBeforeIt)
{
  Temp_dir dir;
  auto const path = dir / "data";
  write_file(path, counting_bytes(100));
  Buffer buffer(path, true);

  ASSERT_TRUE(buffer.can_get(1));
  // A position at or past the end of the file is accepted; it is can_get that tells whether
  // anything is there. Going back 60 from 100 gives 40, with 60 bytes left to read.
  ASSERT_TRUE(buffer.set_position(100));  // the end of the window stays in it
  EXPECT_EQ(buffer.get_position(), 100);
  EXPECT_FALSE(buffer.can_get(1));
  ASSERT_TRUE(buffer.advance(-60));
  ASSERT_TRUE(buffer.can_get(40));
  EXPECT_EQ(buffer.read_byte(0), 40);

  EXPECT_TRUE(buffer.set_position(5000));
  EXPECT_FALSE(buffer.can_get(1));
  EXPECT_TRUE(buffer.can_get(0));

  // A negative position is refused and leaves nothing readable, but a later valid position puts
  // the buffer right again.
  EXPECT_FALSE(buffer.set_position(-5));
  EXPECT_FALSE(buffer.can_get(1));
  EXPECT_THROW(buffer.read_byte(0), std::out_of_range);

  ASSERT_TRUE(buffer.set_position(99));
  ASSERT_TRUE(buffer.can_get(1));
  EXPECT_EQ(buffer.read_byte(0), 99);
}

TEST(Buffer, ReadsNumbersInEitherByteOrder)
{
  Temp_dir dir;
  auto const path = dir / "data";
  write_file(path, std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFF\x80\x00\x00\x00", 12));
  Buffer buffer(path, false);
  ASSERT_TRUE(buffer.can_get(12));

  // read16 and read32 follow the big_endian flag, set first by the constructor's second argument.
  // The be and se forms keep their order whatever the flag says. 32-bit values are signed and
  // read16 is not: four FF bytes give -1, two give 65535.
  EXPECT_EQ(buffer.read32(0), 0x04030201);
  EXPECT_EQ(buffer.read16(0), 0x0201u);
  EXPECT_EQ(buffer.read_be32(0), 0x01020304);
  EXPECT_EQ(buffer.read_be16(0), 0x0102);
  EXPECT_EQ(buffer.read_se16(2), 0x0403);
  EXPECT_EQ(buffer.read32(4), -1);
  EXPECT_EQ(buffer.read16(4), 65535u);
  EXPECT_EQ(buffer.read_be32(8), -2147483648LL);
  EXPECT_EQ(buffer.read_se32(8), 128);

  buffer.big_endian = true;
  EXPECT_EQ(buffer.read32(0), 0x01020304);
  EXPECT_EQ(buffer.read16(0), 0x0102u);

  EXPECT_EQ(buffer.read_string(8, 4), std::string("\x80\0\0\0", 4));
  // With one argument read_string starts at the current position; the last two of the 12 bytes
  // remain.
  ASSERT_TRUE(buffer.advance(10));
  EXPECT_EQ(buffer.read_string(2), std::string(2, '\0'));
}

TEST(Buffer, RefusesSignaturesAndReadsOutsideTheWindow)
{
  Temp_dir dir;
  auto const path = dir / "data";
  write_file(path, "ABCDEF");
  Buffer buffer(path, true);
  ASSERT_TRUE(buffer.can_get(6));

  constexpr std::array<std::uint8_t, 2> cd{'C', 'D'};
  constexpr std::array<std::uint8_t, 2> ef{'E', 'F'};
  EXPECT_TRUE(buffer.at_offset(2, cd));
  // A two-byte signature at 5 would end at 7, past the 6 bytes loaded. Signature checks throw
  // range_error while plain reads throw out_of_range, and the two share no base class below
  // std::exception, so a handler for one misses the other.
  EXPECT_THROW_MSG(buffer.at_offset(5, cd), std::range_error, "Buffer::bounds_check");
  EXPECT_THROW_MSG(buffer.at_offset(-1, cd), std::range_error, "Buffer::bounds_check");
  EXPECT_THROW(buffer.read_be32(3), std::out_of_range);
  EXPECT_THROW(buffer.read_byte(-1), std::out_of_range);
  EXPECT_THROW(buffer.read_string(4, 3), std::out_of_range);

  // A mismatch leaves the position alone, so another signature can be tried at the same place. A
  // match moves past it: 2 to 4, then 6, where a further try throws instead of answering false.
  EXPECT_FALSE(buffer.consume(cd));
  EXPECT_EQ(buffer.get_position(), 0);
  ASSERT_TRUE(buffer.advance(2));
  EXPECT_TRUE(buffer.consume(std::vector<std::uint8_t>{'C', 'D'}));
  EXPECT_EQ(buffer.get_position(), 4);
  EXPECT_TRUE(buffer.consume(ef));
  EXPECT_THROW(buffer.consume(ef), std::range_error);
}

// The constructor opens the file, so a missing one is reported there and not at the first read.
// The name holds a space and a letter outside ASCII, which the message must keep.
TEST(Buffer, NamesTheFileItCannotOpen)
{
  Temp_dir dir;
  auto const path = dir / "mangler æ.jpg";
  EXPECT_THROW_MSG(Buffer(path, true), std::runtime_error,
                   "failed to open file\"" + path.string() + "\" for reading");
}
