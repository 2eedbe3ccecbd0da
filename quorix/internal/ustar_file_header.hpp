// One 512-byte header block of a ustar archive, shared by the archive writer
// and reader: the fields at their fixed offsets and the header checksum.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace quorix::tar {

struct ustar_file_header {
  static constexpr char regular_file_mode[8] = "0100777";
  static constexpr char directory_file_mode[8] = "0040777";

  char name[100];
  char mode[8];
  char uid[8];
  char gid[8];
  char size[12];
  char mtime[12];
  char chksum[8];
  char typeflag;
  char linkname[100];
  char magic[6];
  char version[2];
  char uname[32];
  char gname[32];
  char devmajor[8];
  char devminor[8];
  char prefix[155];
  char rest[12];

  void space_fill_checksum_field() { std::memset(chksum, ' ', sizeof chksum); }

  // The sum of the header's bytes, unsigned, with the checksum field taken as
  // blanks.
  unsigned calculate_checksum() const
  {
    ustar_file_header copy = *this;
    copy.space_fill_checksum_field();
    unsigned sum = 0;
    for (std::byte b : copy.as_byte_span()) sum += std::to_integer<unsigned>(b);
    return sum;
  }

  // Seven octal digits and a NUL: 512 * 255 needs only six.
  void set_checksum()
  {
    unsigned value = calculate_checksum();
    for (int i = 6; i >= 0; --i, value >>= 3) chksum[i] = static_cast<char>('0' + (value & 7));
    chksum[7] = '\0';
  }

  // Leading blanks skipped, octal digits up to the first other byte; no
  // digits at all reads as 0.
  unsigned decode_checksum() const
  {
    std::size_t i = 0;
    while (i < sizeof chksum && chksum[i] == ' ') ++i;
    unsigned value = 0;
    for (; i < sizeof chksum && chksum[i] >= '0' && chksum[i] <= '7'; ++i) value = value * 8 + (chksum[i] - '0');
    return value;
  }

  bool verify_checksum() const { return decode_checksum() == calculate_checksum(); }

  std::span<std::byte const, 512> as_byte_span() const
  {
    return std::span<std::byte const, 512>(reinterpret_cast<std::byte const*>(this), 512);
  }
  std::span<std::byte, 512> as_writable_byte_span()
  {
    return std::span<std::byte, 512>(reinterpret_cast<std::byte*>(this), 512);
  }
};

static_assert(sizeof(ustar_file_header) == 512);
static_assert(offsetof(ustar_file_header, chksum) == 148);
static_assert(offsetof(ustar_file_header, typeflag) == 156);
static_assert(offsetof(ustar_file_header, magic) == 257);
static_assert(offsetof(ustar_file_header, prefix) == 345);

}  // namespace quorix::tar
