/*
 * Probes a file's first bytes for five signatures, one after another, and returns the type with
 * its extension, or unrecognised when none matches. The probes share one Buffer and move its
 * position, so starts_with rewinds it each time. The signatures of different types differ in their
 * first byte, so the order of the probes does not affect the answer.
 */
#include "quorix/filetype.hpp"

#include <array>
#include <cstdint>

#include "quorix/buffer.hpp"

namespace quorix {

namespace {

using bytes4 = std::array<std::uint8_t, 4>;

bool starts_with(Buffer& buffer, unsigned minimum_length, Buffer::signature expected)
{
  // The rewind comes first because an earlier probe may have moved on; a file shorter than
  // minimum_length fails even if its signature matches.
  return buffer.set_position(0) && buffer.can_get(minimum_length) && buffer.consume(expected);
}

bool is_pdf(Buffer& buffer)
{
  static constexpr std::array<std::uint8_t, 5> pdf{'%', 'P', 'D', 'F', '-'};
  return starts_with(buffer, 5, pdf);
}

// A JPEG needs 8 bytes although its signature is 2: anything shorter holds no image.
bool is_jpg(Buffer& buffer)
{
  static constexpr std::array<std::uint8_t, 2> soi{0xFF, 0xD8};
  return starts_with(buffer, 8, soi);
}

bool is_tiff(Buffer& buffer)
{
  static constexpr bytes4 big_endian{'M', 'M', 0x00, 0x2A};
  static constexpr bytes4 little_endian{'I', 'I', 0x2A, 0x00};
  return starts_with(buffer, 8, big_endian) || starts_with(buffer, 8, little_endian);
}

bool is_png(Buffer& buffer)
{
  static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return starts_with(buffer, 8, png);
}

bool is_webp(Buffer& buffer)
{
  static constexpr bytes4 riff{'R', 'I', 'F', 'F'};
  static constexpr bytes4 webp{'W', 'E', 'B', 'P'};
  // consume has moved past RIFF, so offset 4 counts from there: it skips the four-byte size and
  // compares file bytes 8 to 11.
  return starts_with(buffer, 20, riff) && buffer.at_offset(4, webp);
}

}  // namespace

filetype_and_extension::filetype_and_extension(filetype t) : type(t)
{
  switch (t) {
    case filetype::pdf: extension = u8"pdf"; break;
    case filetype::jpg: extension = u8"jpg"; break;
    case filetype::tiff: extension = u8"tiff"; break;
    case filetype::png: extension = u8"png"; break;
    case filetype::webp: extension = u8"webp"; break;
    default: break;
  }
}

filetype_and_extension get_filetype(std::filesystem::path const& path)
{
  Buffer buffer(path, true);
  if (is_pdf(buffer)) return filetype_and_extension(filetype::pdf);
  if (is_jpg(buffer)) return filetype_and_extension(filetype::jpg);
  if (is_tiff(buffer)) return filetype_and_extension(filetype::tiff);
  if (is_png(buffer)) return filetype_and_extension(filetype::png);
  if (is_webp(buffer)) return filetype_and_extension(filetype::webp);
  return filetype_and_extension(filetype::unrecognised);
}

}  // namespace quorix
