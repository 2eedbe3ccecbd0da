/*
 * Walks the marker segments of a JPEG from its start up to the image data and collects the frame
 * size and the EXIF fields in an Exif_data. Exif_decode owns the buffer and does the work: walk()
 * offers each segment to four handlers in turn, APP1 enters the EXIF directories through scan_ifd,
 * and read_date_time stores the timestamps. Handlers and directory reads share one buffer
 * position, so code that moves it must set it anew afterwards. The decoder also keeps the file
 * positions of the timestamps, which set_exif_original_date_time uses to overwrite one in place.
 */
#include "quorix/exif_data.hpp"

#include <array>
#include <fstream>
#include <iomanip>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "quorix/buffer.hpp"
#include "quorix/composer.hpp"
#include "quorix/dump.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"

namespace quorix {

namespace {

using logging::Log_debug;
using logging::Log_warning;

template <std::size_t N>
using bytes = std::array<std::uint8_t, N>;

// Voucher files come from anywhere: a crafted EXIF block may link its
// directories in a loop, chain them without end or send many segments to the
// same large directories. Real cameras write two or three directories of a
// few dozen entries each.
constexpr int deepest_link = 8;
// These two limits hold for the whole file, across its APP1 segments, not for one directory.
constexpr std::size_t most_directories = 64;
constexpr long most_entries = 8192;

constexpr unsigned tag_image_width = 0x0100;
constexpr unsigned tag_image_length = 0x0101;
constexpr unsigned tag_orientation = 0x0112;
constexpr unsigned tag_date_time = 0x0132;
constexpr unsigned tag_date_time_original = 0x9003;
constexpr unsigned tag_date_time_digitized = 0x9004;
constexpr unsigned tag_exif_ifd = 0x8769;
constexpr unsigned tag_pixel_x_dimension = 0xA002;
constexpr unsigned tag_pixel_y_dimension = 0xA003;

constexpr unsigned format_ascii = 2;
constexpr unsigned format_short = 3;
constexpr unsigned format_long = 4;

// The bytes an IFD entry's value takes; 0 for formats that are not read.
std::int64_t data_size(unsigned format, std::int64_t count)
{
  // Count 2 in format 3 gives 4 bytes. scan_ifd looks only at whether the result is zero, which a
  // count of 0 brings about in a known format too.
  switch (format) {
    case 1:
    case 2: return count;
    case 3: return 2 * count;
    case 4: return 4 * count;
    case 5: return 8 * count;
    default: return 0;
  }
}

bool is_frame_marker(int marker)
{
  // DHT (C4) and DAC (CC) share the range but are no frame headers.
  return marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFCC;
}

std::string exif_timestamp(Simple_date_time const& t)
{
  if (t.empty()) return {};
  composer text;
  // setw holds for one output and is repeated, while setfill stays. The result, such as 2021:03:07
  // 09:05:02, has the same 19 characters that read_date_time reads, for years up to 9999.
  text << std::setfill('0') << std::setw(4) << t.year() << ':' << std::setw(2) << t.month() << ':' << std::setw(2)
       << t.day() << ' ' << std::setw(2) << t.hour() << ':' << std::setw(2) << t.minute() << ':' << std::setw(2)
       << t.second();
  return text.to_string();
}

// Reads one file once: the marker segments up to the image data, and the
// EXIF directories they hold.
class Exif_decode {
public:
  explicit Exif_decode(std::filesystem::path const& path);

  Exif_data data;
  // File offsets of the texts behind the three timestamps in data; 0 means none was stored, as
  // offset 0 belongs to the start-of-image marker.
  long long date_time_position = 0;
  long long date_time_original_position = 0;
  long long date_time_digitized_position = 0;

private:
  std::filesystem::path path;
  Buffer buffer;
  // Absolute positions of the directories admitted so far, kept over all APP1 segments so that a
  // second link to one is refused.
  std::set<long long> scanned_directories;
  int link_depth = 0;
  long entries_left = most_entries;

  void walk();
  bool APP0();
  bool APP0JFIF();
  bool APP0JFXX();
  bool APP1();
  bool SOFn();
  bool other_marker_not_SOS_or_EOI();

  void scan_ifd(long long tiff_start, long long ifd_offset);
  bool may_scan(long long position);
  // Tells read_date_time where one of the three timestamps goes: pointers to members for the value
  // and its file position, and the words for the log.
  struct Date_time_tag {
    Simple_date_time Exif_data::*member;
    long long Exif_decode::*position;
    char const* short_name;
    char const* long_name;
  };
  void read_date_time(Date_time_tag const& target, long long tiff_start, unsigned tag, unsigned format,
                      std::int64_t count, std::int64_t text_offset);
  Simple_date_time decode_exif_timestamp(std::string const& text);
};

Exif_decode::Exif_decode(std::filesystem::path const& path_) : path(path_), buffer(path_, true)
{
  Log_debug() << "Exif_decode " << quoted_path(path);
  data.file_size = std::filesystem::file_size(path);
  // Opening the buffer and file_size come before the try, so their exceptions leave as they are; a
  // std::exception out of walk() is wrapped with the path.
  try {
    walk();
  } catch (std::exception const& e) {
    Log_warning() << "file " << quoted_path(path) << " exception during processing of exif data: " << e.what();
    throw std::runtime_error(composer() << "Error when reading file " << quoted_path(path) << ": " << e.what());
  }
}

void Exif_decode::walk()
{
  static constexpr bytes<2> start_of_image{0xFF, 0xD8};
  if (!buffer.can_get(8)) {
    Log_debug() << "Exif_decode " << quoted_path(path) << " not long enough";
    return;
  }
  if (!buffer.consume(start_of_image)) {
    Log_debug() << "Exif_decode " << quoted_path(path) << " no SOI marker";
    return;
  }
  // Set after the signature matches, so a short or foreign file returns above with is_jpeg false
  // and file_size filled in.
  data.is_jpeg = true;
  // The order matters: other_marker_not_SOS_or_EOI would also accept the markers of the first
  // three and skip them unread. A handler that declines must leave the position where it was, so
  // that the next one sees the same marker. One that accepts sets it at least two bytes on, even
  // for a length of 0.
  while (APP0() || APP1() || SOFn() || other_marker_not_SOS_or_EOI())
    Log_debug() << "position is now " << std::hex << buffer.get_position() << "H";
  if (!buffer.can_get(2))
    Log_warning() << "Exif_decode " << quoted_path(path) << ": stopping scan at eof";
  else
    Log_debug() << "Exif_decode " << quoted_path(path) << " stopping scan at marker " << std::hex
                << buffer.read_be16(0) << "H";
}

bool Exif_decode::APP0()
{
  static constexpr bytes<2> marker{0xFF, 0xE0};
  long long const p = buffer.get_position();
  if (!buffer.can_get(4) || !buffer.consume(marker)) {
    Log_debug() << "not APP0; position is " << std::hex << buffer.get_position() << "H";
    return false;
  }
  int const length = buffer.read_be16(0);
  Log_debug() << "Found segment APP0 at position " << p << ", length " << std::hex << length << "H";
  Log_debug() << "Next marker expected at " << std::hex << p + 2 + length << "H";
  buffer.advance(2);
  if (!APP0JFIF() && !APP0JFXX())
    Log_warning() << "Unexpected contents of APP0 field starting at position " << std::hex << p << "H";
  // The length counts its own two bytes but not the marker: a segment at 2 with length 16 ends at
  // 2 + 2 + 16 = 20. Setting the position from p makes it irrelevant how far the two content
  // readers got.
  buffer.set_position(p + 2 + length);
  return true;
}

bool Exif_decode::APP0JFIF()
{
  // Signature, version, units and two densities.
  static constexpr bytes<5> jfif{'J', 'F', 'I', 'F', 0};
  // Twelve bytes are 5 of signature, 2 of version, 1 of units and 2 for each density. The values
  // go to the log and not into data.
  if (!buffer.can_get(12) || !buffer.consume(jfif)) return false;
  Log_debug() << "APP0 JFIF found";
  int const version = buffer.read_be16(0);
  buffer.advance(2);
  if (version == 0x0101 || version == 0x0102)
    Log_debug() << "JPEG density units " << buffer.read_byte(0) << ", horizontal density " << buffer.read_be16(1)
                << ", vertical density " << buffer.read_be16(3);
  else
    Log_warning() << "Unexpected version number of APP0 JFIF: " << std::hex << version << "H";
  return true;
}

bool Exif_decode::APP0JFXX()
{
  static constexpr bytes<5> jfxx{'J', 'F', 'X', 'X', 0};
  if (!buffer.can_get(5) || !buffer.consume(jfxx)) return false;
  Log_debug() << "APP0 JFXX found";
  return true;
}

bool Exif_decode::APP1()
{
  static constexpr bytes<2> marker{0xFF, 0xE1};
  static constexpr bytes<6> exif{'E', 'x', 'i', 'f', 0, 0};
  static constexpr bytes<4> tiff_big_endian{'M', 'M', 0x00, 0x2A};
  static constexpr bytes<4> tiff_little_endian{'I', 'I', 0x2A, 0x00};
  long long const p = buffer.get_position();
  if (!buffer.can_get(4) || !buffer.consume(marker)) {
    Log_debug() << "not APP1; position is " << std::hex << buffer.get_position() << "H";
    return false;
  }
  int const length = buffer.read_be16(0);
  buffer.advance(2);
  // The EXIF signature, the TIFF header and the offset of the first directory.
  if (buffer.can_get(14) && buffer.at_offset(0, exif) &&
      (buffer.at_offset(6, tiff_big_endian) || buffer.at_offset(6, tiff_little_endian))) {
    // Marker, length and signature take 2 + 2 + 6 bytes. Offsets within the directories count from
    // here, so a segment at 2 has its TIFF start at 12.
    long long const tiff_start = p + 10;
    Log_debug() << "Found TIFF header in APP1 segment at position " << p << ", segment length " << std::hex << length
                << "H; TIFF starts at " << tiff_start << "H";
    Log_debug() << "Next marker expected at " << std::hex << p + 2 + length << "H";
    buffer.advance(6);
    // The byte order must be known before read32 fetches the first directory's offset; read16 and
    // read32 depend on it, while the marker segments are read with read_be16 whatever its value.
    buffer.big_endian = buffer.at_offset(0, tiff_big_endian);
    buffer.advance(4);
    scan_ifd(tiff_start, buffer.read32(0));
  } else {
    Log_warning() << "Exif_decode " << quoted_path(path) << ": APP1 segment starting at position " << std::hex << p
                  << "H unexpected header";
  }
  // scan_ifd may have moved the buffer anywhere, even outside this segment, so the next marker is
  // found from p again.
  buffer.set_position(p + 2 + length);
  Log_debug() << "Buffer now at " << std::hex << buffer.get_position() << "H";
  return true;
}

bool Exif_decode::SOFn()
{
  if (!buffer.can_get(4)) return false;
  long long const p = buffer.get_position();
  int const marker = buffer.read_be16(0);
  int const length = buffer.read_be16(2);
  if (!is_frame_marker(marker)) {
    Log_debug() << "not SOFn; position is " << std::hex << p << "H";
    return false;
  }
  // Marker, length, precision, height, width and component count.
  if (!buffer.can_get(10)) {
    Log_warning() << "incomplete SOFn segment at position " << std::hex << p << "H";
    return false;
  }
  int const precision = buffer.read_byte(4);
  int const height = buffer.read_be16(5);
  int const width = buffer.read_be16(7);
  int const components = buffer.read_byte(9);
  Log_debug() << "SOFn: jpeg w " << width << ", h " << height << ", colour components " << components;
  // A width of 0 stands for no frame seen yet, so the first frame with a width counts and later
  // ones are passed over.
  if (data.frame_width == 0) {
    data.frame_width = width;
    data.frame_height = height;
    data.bits_per_sample = precision;
    data.greyscale = components == 1;
  } else {
    Log_debug() << "not first SOFn - skipped";
  }
  buffer.set_position(p + 2 + length);
  return true;
}

bool Exif_decode::other_marker_not_SOS_or_EOI()
{
  if (!buffer.can_get(4)) return false;
  long long const p = buffer.get_position();
  int const word = buffer.read_be16(0);
  int const length = buffer.read_be16(2);
  // Compressed data follows SOS and the image ends at EOI, so both end the walk; the position
  // stays on the marker for walk() to log it.
  if (word == 0xFFDA || word == 0xFFD9) {
    Log_debug() << "SOS or EOI marker found";
    return false;
  }
  if ((word >> 8) == 0xFF && (word & 0xFF) != 0) {
    Log_debug() << "Skipping marker " << std::hex << word << "H at position " << p << "H, length " << length << "H";
    buffer.set_position(p + 2 + length);
    return true;
  }
  Log_warning() << "Expected marker at position " << std::hex << p << "H but found " << word << "H";
  return false;
}

bool Exif_decode::may_scan(long long position)
{
  // The first directory has depth 0, so with a limit of 8 a chain may hold nine directories; the
  // tenth, at depth 9, is refused.
  if (link_depth > deepest_link) {
    Log_warning() << "file " << quoted_path(path) << " exif directories linked deeper than " << deepest_link
                  << "; directory at " << std::hex << position << "H not scanned";
    return false;
  }
  if (entries_left <= 0 || scanned_directories.size() >= most_directories) {
    Log_warning() << "file " << quoted_path(path) << " too many exif directories or entries; directory at "
                  << std::hex << position << "H not scanned";
    return false;
  }
  // Inserted last, so a directory refused above takes no place in the set. The insertion itself
  // tells whether the position is new, which breaks loops of links.
  if (!scanned_directories.insert(position).second) {
    Log_warning() << "file " << quoted_path(path) << " exif directory at " << std::hex << position
                  << "H already scanned; link not followed";
    return false;
  }
  return true;
}

// Reads one directory's entries, then follows its link to the EXIF directory, if it has one, by
// calling itself. The offset of a next directory, which TIFF puts after the entries, is not read.
void Exif_decode::scan_ifd(long long tiff_start, long long ifd_offset)
{
  static constexpr Date_time_tag date_time{&Exif_data::date_time, &Exif_decode::date_time_position,
                                           "last modified ", "Last modified "};
  static constexpr Date_time_tag date_time_original{&Exif_data::date_time_original,
                                                    &Exif_decode::date_time_original_position, "original ",
                                                    "Original date time "};
  static constexpr Date_time_tag date_time_digitized{&Exif_data::date_time_digitized,
                                                     &Exif_decode::date_time_digitized_position, "digitized ",
                                                     "Digitized "};
  long long const start = tiff_start + ifd_offset;
  if (!may_scan(start)) return;
  buffer.set_position(start);
  Log_debug() << "Exif_decode " << quoted_path(path) << " begin scan_ifd offset " << std::hex << ifd_offset
              << "H, absolute position " << start << "H";
  // The entry count and one entry.
  if (!buffer.can_get(14)) {
    Log_warning() << "file " << quoted_path(path) << " failed to read first directory entry in ifd";
    return;
  }
  unsigned const entries = buffer.read16(0);
  Log_debug() << "Number directory entries " << entries;
  long long exif_link = 0;
  for (unsigned i = 0; i < entries; ++i) {
    // With exactly 8192 entries used the counter is 0 and this directory may still be finished;
    // one more makes it -1 and stops the scan here, before the link is followed.
    if (--entries_left < 0) {
      Log_warning() << "file " << quoted_path(path) << " more than " << most_entries
                    << " exif directory entries; scan stopped";
      return;
    }
    // An entry has 12 bytes and the first follows the 2 of the count: with the directory at 20,
    // entry 3 begins at 20 + 2 + 36 = 58. The position is set for every entry because
    // read_date_time moves it.
    buffer.set_position(start + 2 + 12LL * i);
    Log_debug() << "Reading IFD at position " << std::hex << buffer.get_position() << "H";
    if (!buffer.can_get(12)) {
      Log_warning() << "file " << quoted_path(path) << " failed to read ifd entry number " << i;
      return;
    }
    unsigned const tag = buffer.read16(0);
    unsigned const format = buffer.read16(2);
    std::int64_t const count = buffer.read32(4);
    if (data_size(format, count) == 0) {
      Log_warning() << "file " << quoted_path(path) << " skipped IFD entry tag " << std::hex << tag
                    << "H, containing unknown data format " << format;
      continue;
    }
    // Stays 0 unless the entry is one SHORT or one LONG, and the size tags then store that 0;
    // orientation keeps its earlier value.
    std::int64_t value = 0;
    if (format == format_short && count == 1) value = buffer.read16(8);
    if (format == format_long && count == 1) value = buffer.read32(8);
    std::int64_t text_offset = 0;
    if (format == format_ascii) text_offset = count > 8 ? buffer.read32(8) : 8;
    Log_debug() << "tag : " << std::hex << tag << "H, format " << format << ", number components " << count
                << ", value " << value << "H, offset_to_ascii " << text_offset << "H";
    switch (tag) {
      case tag_image_width:
        data.tiff_image_width = value;
        Log_debug() << "Baseline TIFF ImageWidth " << value;
        break;
      case tag_image_length:
        data.tiff_image_length = value;
        Log_debug() << "Baseline TIFF ImageLength " << value;
        break;
      case tag_orientation:
        Log_debug() << "Orientation " << value;
        if (value >= 1 && value <= 8)
          data.orientation = static_cast<int>(value);
        else
          Log_warning() << "Orientation " << value << " unexpected";
        break;
      case tag_date_time: read_date_time(date_time, tiff_start, tag, format, count, text_offset); break;
      case tag_date_time_original:
        read_date_time(date_time_original, tiff_start, tag, format, count, text_offset);
        break;
      case tag_date_time_digitized:
        read_date_time(date_time_digitized, tiff_start, tag, format, count, text_offset);
        break;
      case tag_exif_ifd:
        Log_debug() << "Exif next IFD";
        // Remembered rather than followed at once, so that this directory is finished first; with
        // several such tags the last usable one counts.
        if (format == format_long && count == 1) exif_link = buffer.read32(8);
        break;
      case tag_pixel_x_dimension:
        data.pixel_x_dimension = value;
        Log_debug() << "Pixel X Dimension " << value;
        break;
      case tag_pixel_y_dimension:
        data.pixel_y_dimension = value;
        Log_debug() << "Pixel Y Dimension " << value;
        break;
      default: break;
    }
  }
  if (exif_link != 0) {
    ++link_depth;
    scan_ifd(tiff_start, exif_link);
    --link_depth;
  }
  Log_debug() << "Exif_decode " << quoted_path(path) << " end scan_ifd";
}

// Stores a timestamp and its position together, and only if it is valid; otherwise both keep what
// they had, so a later bad entry does not undo an earlier good one.
void Exif_decode::read_date_time(Date_time_tag const& target, long long tiff_start, unsigned tag, unsigned format,
                                 std::int64_t count, std::int64_t text_offset)
{
  // Nineteen characters and the terminating zero.
  if (format != format_ascii || count != 20) {
    Log_warning() << "file " << quoted_path(path) << " unexpected format for tag " << std::hex << tag << "H, format "
                  << format << ", number_components " << count;
    return;
  }
  // Twenty characters do not fit into the entry itself, so text_offset is the offset stored there,
  // counted from the TIFF start.
  buffer.set_position(tiff_start + text_offset);
  if (!buffer.can_get(19)) {
    Log_warning() << "file " << quoted_path(path) << " failed to read date/time string from file";
    return;
  }
  long long const position = buffer.get_position();
  std::string const text = buffer.read_string(19);
  Simple_date_time const t = decode_exif_timestamp(text);
  if (!t.is_valid()) return;
  data.*target.member = t;
  this->*target.position = position;
  Log_debug() << target.short_name << t.iso();
  Log_debug() << target.long_name << '"' << text << "\" found at " << std::hex << position << "H";
}

Simple_date_time Exif_decode::decode_exif_timestamp(std::string const& text)
{
  static std::regex const form(
      "([[:digit:]]{4}):([[:digit:]]{2}):([[:digit:]]{2}) ([[:digit:]]{2}):([[:digit:]]{2}):([[:digit:]]{2})");
  std::smatch match;
  if (!std::regex_match(text, match, form)) {
    Log_warning() << "file " << quoted_path(path) << " unexpected exif timestamp format\n" << dump(text);
    return {};
  }
  try {
    // The pattern lets through numbers such as month 13; an exception from the constructor becomes
    // a logged warning and a default value.
    Simple_date_time const t(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                             std::stoi(match[5]), std::stoi(match[6]));
    Log_debug() << "decode_exif_timestamp: " << t.iso();
    return t;
  } catch (std::exception const& e) {
    Log_warning() << "file " << quoted_path(path) << " invalid date in exif timestamp: \n" << e.what() << dump(text);
    return {};
  }
}

}  // namespace

Exif_data::Exif_data(std::filesystem::path const& path) : Exif_data(Exif_decode(path).data) {}

void set_exif_original_date_time(std::filesystem::path const& path, Simple_date_time const& t)
{
  long long target = 0;
  {
    // The inner scope destroys the decoder and its Buffer before the file is opened for writing.
    Exif_decode const decoded(path);
    target = decoded.date_time_original_position    ? decoded.date_time_original_position
             : decoded.date_time_digitized_position ? decoded.date_time_digitized_position
                                                    : decoded.date_time_position;
  }
  if (target == 0) throw std::runtime_error(composer() << "No exif timestamp found in file " << quoted_path(path));
  // The in flag together with out opens an existing file without truncating it and creates none.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file.is_open())
    throw std::runtime_error(composer() << "Failed to open file " << quoted_path(path) << " for writing");
  std::string const text = exif_timestamp(t);
  file.seekp(target);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file.good())
    throw std::runtime_error(composer() << "Failed to write timestamp to file " << quoted_path(path));
}

}  // namespace quorix
