/*
 * Checks Exif_data and set_exif_original_date_time against JPEG files built in memory and photos
 * made by outside tools. Small builders nest: Entry values go into Tiff_writer::block, app1_exif
 * wraps the block, and jpeg adds the start marker and the scan; the fixture writes the bytes to
 * one path, reads them back and searches the captured log. Date setting is checked by comparing
 * file contents, so a stray write shows up. The last two tests run convert and exiftool through
 * the shell: one compares the reader with exiftool, the other cuts and flips bytes and limits
 * which errors may come out.
 */
#include "quorix/exif_data.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/filetype.hpp"
#include "quorix/logging.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::logging;
using test_support::read_file;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

// JPEG files made byte by byte: the segments a camera writes before the image
// data, with an EXIF block in either byte order.

std::string be16(unsigned v)
{
  // Higher byte first, whatever the host's order: 0x0102 gives 01 02. Bits above the low 16 are
  // dropped, which limits segment() to payloads of 65533 bytes.
  return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

// The length field counts its own two bytes but not the marker: a six-byte payload is written with
// length 8.
std::string segment(unsigned marker, std::string const& payload)
{
  return be16(marker) + be16(payload.size() + 2) + payload;
}

std::string jfif(unsigned version)
{
  // The explicit 5 keeps the NUL that ends the identifier, which a plain literal would lose. The
  // payload comes to 5 + 2 + 1 + 2 + 2 + 2 = 14 bytes, so the length field says 16.
  return segment(0xFFE0,
                 std::string("JFIF\0", 5) + be16(version) + "\x01" + be16(72) + be16(72) + std::string(2, '\0'));
}

// Height comes before width, in the parameters as in the header: frame(0xFFC0, 480, 640, 3) is a
// picture 640 wide. Three components give 6 + 3 * 3 = 15 payload bytes.
std::string frame(unsigned marker, unsigned height, unsigned width, int components, int precision = 8)
{
  std::string payload{static_cast<char>(precision)};
  payload += be16(height) + be16(width) + static_cast<char>(components);
  for (int c = 1; c <= components; ++c) payload += {static_cast<char>(c), '\x11', '\0'};
  return segment(marker, payload);
}

// Start of scan, a little entropy-coded data and the end of the image.
std::string const image_data =
    segment(0xFFDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\x12\x34\xFF\x00\x56" + be16(0xFFD9);

// The segments keep the order given. The first one starts at position 2, right after the start
// marker, which is the position the expected warnings name.
std::string jpeg(std::string const& segments)
{
  return be16(0xFFD8) + segments + image_data;
}

std::string minimal_jpeg()
{
  return jpeg(jfif(0x0101) + frame(0xFFC0, 480, 640, 3));
}

struct Entry {
  unsigned tag;
  unsigned format;
  // Number of components, not bytes: one long has count 1 and four value bytes.
  std::uint32_t count;
  std::string value;  // at most four bytes are stored in the entry, more behind the directories
};

constexpr unsigned byte_format = 1, ascii = 2, short_format = 3, long_format = 4, undefined_format = 7;

Entry text_entry(unsigned tag, std::string const& text)
{
  // The terminating NUL is counted: a date-time of 19 characters is stored with count 20.
  return {tag, ascii, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
}

// Writes TIFF structures in the byte order chosen at construction. The entry helpers encode their
// value at once, so an entry must go into a block of a writer with the same order, or its number
// comes out garbled.
class Tiff_writer {
public:
  explicit Tiff_writer(bool big_endian) : big_endian_(big_endian) {}

  std::string u16(unsigned v) const
  {
    return big_endian_ ? be16(v) : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
  }
  std::string u32(std::uint32_t v) const
  {
    // The halves and the bytes within them must both swap: 0x01020304 is 01 02 03 04 big-endian
    // and 04 03 02 01 little-endian.
    return big_endian_ ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
  }
  Entry short_entry(unsigned tag, unsigned v) const { return {tag, short_format, 1, u16(v)}; }
  Entry long_entry(unsigned tag, std::uint32_t v) const { return {tag, long_format, 1, u32(v)}; }

  // The TIFF header and the directories, each at the offset its predecessor
  // links to through the Exif pointer tag; the last directory links nowhere
  // unless its entries say otherwise.
  std::string block(std::vector<std::vector<Entry>> directories) const
  {
    // A placeholder link goes in before the offsets are computed, because it adds 12 bytes to its
    // directory. The vector is taken by value, so the caller's entries stay as they were.
    for (std::size_t i = 0; i + 1 < directories.size(); ++i) directories[i].push_back(long_entry(0x8769, 0));
    std::vector<std::size_t> starts;
    std::size_t offset = 8;
    for (auto const& d : directories) {
      starts.push_back(offset);
      // Two bytes of entry count, 12 for each entry and four for the next-directory offset: a
      // first directory of one entry plus its link takes 2 + 24 + 4 = 30 bytes, so the second
      // starts at 38.
      offset += 2 + 12 * d.size() + 4;
    }
    std::string tiff = big_endian_ ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4);
    tiff += u32(8);
    std::string values;
    for (std::size_t i = 0; i < directories.size(); ++i) {
      auto& entries = directories[i];
      // All starts are known now, so the placeholder, still the last entry, gets its real target.
      if (i + 1 < directories.size()) entries.back() = long_entry(0x8769, static_cast<std::uint32_t>(starts[i + 1]));
      tiff += u16(entries.size());
      for (auto const& e : entries) {
        tiff += u16(e.tag) + u16(e.format) + u32(e.count);
        if (e.value.size() <= 4) {
          // Short values are left-aligned and padded with zeros in both byte orders: a big-endian
          // short 6 becomes 00 06 00 00.
          tiff += e.value + std::string(4 - e.value.size(), '\0');
        } else {
          // After the sizing loop, offset is the end of the last directory; adding the bytes
          // gathered so far gives this value's place, counted from the TIFF header.
          tiff += u32(static_cast<std::uint32_t>(offset + values.size()));
          values += e.value;
        }
      }
      tiff += u32(0);
    }
    return tiff + values;
  }

private:
  bool big_endian_;
};

std::string app1_exif(std::string const& tiff)
{
  // Offsets in the block count from behind these six bytes. When this is the first segment of a
  // file, TIFF offset 0 is file position 2 + 2 + 2 + 6 = 12.
  return segment(0xFFE1, std::string("Exif\0\0", 6) + tiff);
}

constexpr unsigned orientation = 0x0112, image_width = 0x0100, image_length = 0x0101, date_time = 0x0132,
                   date_time_original = 0x9003, date_time_digitized = 0x9004, pixel_x = 0xA002, pixel_y = 0xA003;

// A camera's photo: IFD0 with sizes, orientation and the last-change time,
// the Exif directory with the original and digitized times and pixel sizes.
std::string camera_jpeg(bool big_endian)
{
  Tiff_writer w(big_endian);
  // Width is stored as a long and height as a short, so both integer formats get read.
  std::vector<Entry> ifd0{w.long_entry(image_width, 4000), w.short_entry(image_length, 3000),
                          text_entry(0x010F, "Kamerafabrikken"), w.short_entry(orientation, 6),
                          text_entry(date_time, "2023:06:02 08:00:00")};
  // The two times differ by one second, so swapped tags would show. The original time also occurs
  // just once in the file, which the date-setting test needs when it searches for that string.
  std::vector<Entry> exif{text_entry(date_time_original, "2023:06:01 14:30:00"),
                          text_entry(date_time_digitized, "2023:06:01 14:30:01"),
                          {0x920A, 5, 1, std::string(8, '\x01')},
                          w.short_entry(0xA001, 1),
                          w.long_entry(pixel_x, 4000),
                          w.short_entry(pixel_y, 3000)};
  return jpeg(jfif(0x0101) + app1_exif(w.block({ifd0, exif})) + frame(0xFFC0, 3000, 4000, 3));
}

// Every line at every level is composed and kept for the test's length.
class Exif : public testing::Test {
protected:
  // set_log_level takes no fixture object, so TearDown has to put the level back for the tests
  // that follow.
  void SetUp() override { set_log_level(severity_level::debug); }
  void TearDown() override { set_log_level(severity_level::info); }
  std::vector<std::string> warnings() const { return log.at(severity_level::warning); }
  // Looks for a substring in the warnings since the last log.clear(). A test that checks several
  // files must clear between them, or an old warning satisfies the new check.
  bool warned(std::string_view text) const
  {
    for (auto const& w : warnings())
      if (w.find(text) != std::string::npos) return true;
    return false;
  }

  // Overwrites the same file each time, so just the bytes vary between cases, and lets the
  // constructor's exceptions through.
  Exif_data read(std::string const& bytes)
  {
    write_file(path, bytes);
    return Exif_data(path);
  }

  test_support::Log_capture log;
  Temp_dir dir;
  // Must stay declared after dir: members are initialised in declaration order, and this one is
  // built from dir.
  std::filesystem::path const path = dir / "bilag.jpg";
};

}  // namespace

TEST_F(Exif, ReadsTheFirstFrameHeader)
{
  struct Case {
    std::string_view what;
    std::string segments;
    std::int64_t width, height;
    int bits;
    bool grey;
  };
  // The first of two frame headers wins: 640 by 480 at 8 bits, not 20 by 10 at 12. The skipped
  // segments FFC4 and FFCC lie in the same range as the frame markers FFC0 to FFCF, so a reader
  // that took the whole range for frames would fail here.
  Case const cases[] = {
      {"baseline", jfif(0x0101) + frame(0xFFC0, 480, 640, 3), 640, 480, 8, false},
      {"one component", jfif(0x0102) + frame(0xFFC0, 480, 640, 1), 640, 480, 8, true},
      {"two frame headers", frame(0xFFC0, 480, 640, 3) + frame(0xFFC1, 10, 20, 1, 12), 640, 480, 8, false},
      {"progressive, 12 bits", frame(0xFFC2, 100, 200, 3, 12), 200, 100, 12, false},
      {"marker C8", frame(0xFFC8, 7, 9, 3), 9, 7, 8, false},
      {"tables skipped before the frame",
       segment(0xFFC4, std::string(20, '\x01')) + segment(0xFFDB, std::string(65, '\x02')) + segment(0xFFCC, "xy") +
           frame(0xFFCF, 30, 40, 4),
       40, 30, 8, false},
      {"XMP segment skipped", segment(0xFFE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>") + frame(0xFFC0, 1, 2, 3), 2,
       1, 8, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const data = read(jpeg(c.segments));
    EXPECT_TRUE(data.is_jpeg);
    EXPECT_EQ(data.file_size, jpeg(c.segments).size());
    EXPECT_EQ(data.frame_width, c.width);
    EXPECT_EQ(data.frame_height, c.height);
    EXPECT_EQ(data.bits_per_sample, c.bits);
    EXPECT_EQ(data.greyscale, c.grey);
    // These files have no EXIF block, so the fields it would fill keep their defaults: orientation
    // 1, an empty date and size 0.
    EXPECT_EQ(data.orientation, 1);
    EXPECT_TRUE(data.date_time_original.empty());
    EXPECT_EQ(data.tiff_image_width, 0);
  }
}

TEST_F(Exif, OtherFilesAreNoJpegAndNoError)
{
  // The first string is how a JPEG begins, but four bytes are too few to be taken for one. The PNG
  // header needs its explicit length because of the NULs inside it.
  for (std::string const& bytes : {std::string("\xFF\xD8\xFF\xE0", 4), std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
                                   std::string("%PDF-1.4\n%\xE2\xE3\n1 0 obj\n"), std::string()}) {
    SCOPED_TRACE(test_support::hex(bytes));
    auto const data = read(bytes);
    EXPECT_FALSE(data.is_jpeg);
    EXPECT_EQ(data.file_size, bytes.size());
    EXPECT_EQ(data.frame_width, 0);
    EXPECT_EQ(data.orientation, 1);
  }
  // Checked once after the loop: the log is not cleared in this test, so a warning from one of the
  // four files is enough to fail it.
  EXPECT_EQ(warnings(), std::vector<std::string>{});
  EXPECT_THROW_MSG(Exif_data(dir / "væk.jpg"), std::runtime_error,
                   "failed to open file\"" + (dir / "væk.jpg").string() + "\" for reading");
}

TEST_F(Exif, ReadsTheExifBlockInBothByteOrders)
{
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "MM" : "II");
    auto const data = read(camera_jpeg(big_endian));
    EXPECT_TRUE(data.is_jpeg);
    EXPECT_EQ(data.frame_width, 4000);
    EXPECT_EQ(data.tiff_image_width, 4000);
    EXPECT_EQ(data.tiff_image_length, 3000);
    EXPECT_EQ(data.pixel_x_dimension, 4000);
    EXPECT_EQ(data.pixel_y_dimension, 3000);
    EXPECT_EQ(data.orientation, 6);
    EXPECT_EQ(data.date_time_original, Simple_date_time(2023, 6, 1, 14, 30, 0));
    EXPECT_EQ(data.date_time_digitized, Simple_date_time(2023, 6, 1, 14, 30, 1));
    EXPECT_EQ(data.date_time, Simple_date_time(2023, 6, 2, 8, 0, 0));
    EXPECT_EQ(warnings(), std::vector<std::string>{});
  }
}

// Damaged or odd content is a warning; what could be read is kept.
TEST_F(Exif, WarnsAndGoesOnPastWhatItCannotUse)
{
  Tiff_writer const w(false);
  // The EXIF segment comes first and the 64 by 48 frame after it, so a frame width of 64 shows
  // that the scan went on past the damaged block.
  auto const exif_jpeg = [&](std::vector<std::vector<Entry>> directories) {
    return jpeg(app1_exif(w.block(std::move(directories))) + frame(0xFFC0, 48, 64, 3));
  };
  struct Case {
    std::string_view what;
    std::string bytes;
    // Matched as a substring, so the parts of a message that vary, such as the path, can be left
    // out.
    std::string warning;
    std::function<void(Exif_data const&)> check;
  };
  auto const frame_read = [](Exif_data const& d) { EXPECT_EQ(d.frame_width, 64); };
  auto const no_original = [](Exif_data const& d) {
    EXPECT_TRUE(d.date_time_original.empty());
    EXPECT_EQ(d.frame_width, 64);
  };
  // Adding 6 keeps the frame marker, its length, the precision and one of the two height bytes:
  // the file ends inside the frame header, after a complete EXIF block whose date must survive.
  std::string const truncated = camera_jpeg(true).substr(0, camera_jpeg(true).find(be16(0xFFC0)) + 6);
  // Tags, formats and counts in the messages are hexadecimal: 18 characters and a NUL make 13H
  // components. Orientation 9 is followed by a width of 77, and the two skipped entries by
  // orientation 3; both later values must still be read, so a bad entry costs no more than itself.
  Case const cases[] = {
      {"JFIF 1.00", jpeg(jfif(0x0100) + frame(0xFFC0, 48, 64, 3)), "Unexpected version number of APP0 JFIF: 100H",
       frame_read},
      {"APP0 of another kind", jpeg(segment(0xFFE0, "AVI1\0abc") + frame(0xFFC0, 48, 64, 3)),
       "Unexpected contents of APP0 field starting at position 2H", frame_read},
      {"XMP", jpeg(segment(0xFFE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29)) + frame(0xFFC0, 48, 64, 3)),
       ": APP1 segment starting at position 2H unexpected header", frame_read},
      {"ends inside the headers", truncated, ": stopping scan at eof",
       [](Exif_data const& d) { EXPECT_EQ(d.date_time_original, Simple_date_time(2023, 6, 1, 14, 30, 0)); }},
      {"no marker where one belongs", jpeg(frame(0xFFC0, 48, 64, 3) + "junk"), "Expected marker at position",
       frame_read},
      {"blank camera date", exif_jpeg({{}, {text_entry(date_time_original, "    :  :     :  :  ")}}),
       "unexpected exif timestamp format\n 20 20 20 20 3a 20 20 3a 20 20 20 20 20 3a 20 20 '    :  :     :  '\n 3a",
       no_original},
      {"zero date", exif_jpeg({{}, {text_entry(date_time_original, "0000:00:00 00:00:00")}}),
       "invalid date in exif timestamp: \nDatoen er ikke valid 30 30 30 30 3a", no_original},
      {"30 February", exif_jpeg({{}, {text_entry(date_time_original, "2023:02:30 10:00:00")}}),
       "invalid date in exif timestamp", no_original},
      {"hour 24", exif_jpeg({{}, {text_entry(date_time_original, "2023:06:01 24:00:00")}}),
       "invalid date in exif timestamp", no_original},
      {"date of 18 characters", exif_jpeg({{text_entry(date_time, "2023:06:01 14:30:0")}}),
       "unexpected format for tag 132H, format 2, number_components 13",
       [](Exif_data const& d) { EXPECT_TRUE(d.date_time.empty()); }},
      {"date of undefined format",
       exif_jpeg({{{date_time, undefined_format, 20, std::string("2023:06:01 14:30:00\0", 20)}}}),
       "skipped IFD entry tag 132H, containing unknown data format 7",
       [](Exif_data const& d) { EXPECT_TRUE(d.date_time.empty()); }},
      {"orientation 0", exif_jpeg({{w.short_entry(orientation, 0)}}), "Orientation 0 unexpected",
       [](Exif_data const& d) { EXPECT_EQ(d.orientation, 1); }},
      {"orientation 9", exif_jpeg({{w.short_entry(orientation, 9), w.long_entry(image_width, 77)}}),
       "Orientation 9 unexpected",
       [](Exif_data const& d) {
         EXPECT_EQ(d.orientation, 1);
         EXPECT_EQ(d.tiff_image_width, 77);
       }},
      {"double and empty entries skipped",
       exif_jpeg({{{0x829A, 12, 1, "12345678"}, {image_width, byte_format, 0, ""}, w.short_entry(orientation, 3)}}),
       "skipped IFD entry tag 829aH, containing unknown data format c",
       [](Exif_data const& d) { EXPECT_EQ(d.orientation, 3); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    // Declared outside the macro so that it is still in scope for the checks below; the assignment
    // inside replaces the default-constructed value.
    Exif_data data;
    ASSERT_NO_THROW(data = read(c.bytes));
    EXPECT_TRUE(data.is_jpeg);
    EXPECT_TRUE(warned(c.warning)) << testing::PrintToString(warnings());
    c.check(data);
  }
}

TEST_F(Exif, StopsAtDirectoriesItCannotReachOrHasSeen)
{
  Tiff_writer const w(true);
  auto const app1 = [](std::string const& tiff) { return jpeg(app1_exif(tiff) + frame(0xFFC0, 48, 64, 3)); };

  // IFD0 promises three entries but the file ends after one of them, and its
  // Exif link is never followed.
  std::string const short_ifd =
      std::string("MM\0\x2A", 4) + w.u32(8) + w.u16(3) + w.u16(image_width) + w.u16(long_format) + w.u32(1) + w.u32(99);
  // The segment's length agrees with its contents; it is the directory's count of three that
  // promises too much, as the file ends two bytes into the second entry. Entries are numbered from
  // 0, hence number 1 in the warning.
  std::string const cut = be16(0xFFD8) + segment(0xFFE1, std::string("Exif\0\0", 6) + short_ifd + w.u16(0x8769));
  auto data = read(cut);
  EXPECT_EQ(data.tiff_image_width, 99);
  EXPECT_TRUE(warned("failed to read ifd entry number 1"));

  // The Exif directory links back to IFD0.
  log.clear();
  // block() adds no link to the last directory, so the explicit one to offset 8 stands. That is
  // where IFD0 lies: 12 bytes to the TIFF header plus 8 make 20, the 14H of the warning.
  std::string looped = w.block({{w.short_entry(orientation, 8)}, {w.long_entry(0x8769, 8)}});
  data = read(app1(looped));
  EXPECT_EQ(data.orientation, 8);
  EXPECT_EQ(data.frame_width, 64);
  EXPECT_TRUE(warned("exif directory at 14H already scanned; link not followed"));

  // A chain of directories deeper than any camera writes.
  log.clear();
  // Thirty linked directories with the date in the last one alone: its staying empty shows that
  // the deep links were not followed, and the frame behind the block is still read.
  std::vector<std::vector<Entry>> chain(30, std::vector<Entry>{w.short_entry(0xA001, 1)});
  chain.back() = {text_entry(date_time_original, "2023:06:01 14:30:00")};
  data = read(app1(w.block(chain)));
  EXPECT_EQ(data.frame_width, 64);
  EXPECT_TRUE(data.date_time_original.empty());
  EXPECT_TRUE(warned("exif directories linked deeper than 8"));

  // The first directory lies outside the file.
  log.clear();
  // The offset is far past the end of this small file but still fits a signed 32-bit number. The
  // failed read must end the EXIF block, not the scan for the frame.
  std::string outside = std::string("MM\0\x2A", 4) + w.u32(0x7FFFFFF0);
  data = read(app1(outside));
  EXPECT_EQ(data.frame_width, 64);
  EXPECT_TRUE(warned("failed to read first directory entry in ifd"));

  // Scanning is bounded however many directories and entries a file offers.
  log.clear();
  std::string many_segments;
  // Orientation runs from 1 to 8 over and over, so the final value tells where reading stopped:
  // index 63 gives 1 + 63 % 8 = 8, the 64th block, whereas reading all 70 would end on 1 + 69 % 8
  // = 6.
  for (int i = 0; i < 70; ++i) many_segments += app1_exif(w.block({{w.short_entry(orientation, 1 + i % 8)}}));
  data = read(jpeg(many_segments + frame(0xFFC0, 48, 64, 3)));
  EXPECT_EQ(data.orientation, 1 + 63 % 8);
  EXPECT_EQ(data.frame_width, 64);
  EXPECT_TRUE(warned("too many exif directories or entries"));

  log.clear();
  std::string huge = std::string("MM\0\x2A", 4) + w.u32(8) + w.u16(9000);
  // The final entry alone is an orientation, with the value 6 as a left-aligned short. It lies
  // past entry 8192, so an orientation still at 1 shows that it was not reached.
  for (int i = 0; i < 9000; ++i)
    huge += w.u16(i < 8999 ? 0xA001 : orientation) + w.u16(short_format) + w.u32(1) + w.u32(0x00060000);
  // 9000 entries of 12 bytes are 108000, more than a 16-bit length can hold, so segment() cannot
  // be used. The length of 16 covers the length field, the identifier and the TIFF header, 2 + 6 +
  // 8; the directory lies beyond the declared end of the segment.
  data = read(be16(0xFFD8) + be16(0xFFE1) + be16(16) + std::string("Exif\0\0", 6) + huge);
  EXPECT_EQ(data.orientation, 1);
  EXPECT_TRUE(warned("more than 8192 exif directory entries; scan stopped"));
}

TEST_F(Exif, SetsTheOriginalDateInPlace)
{
  // Month, day, hour and minute are below ten, so a missing zero would shorten the string and show
  // up in the comparison.
  Simple_date_time const when(2024, 3, 7, 9, 5, 0);
  Tiff_writer const w(false);
  struct Case {
    std::string_view what;
    std::string bytes;
    std::string replaced;  // the string expected to give way
  };
  // Together the cases fix the order of choice: the original time, then the digitized one, then
  // the last change. A string that is no valid date, such as one with month 13, is passed over as
  // if absent.
  Case const cases[] = {
      {"all three", camera_jpeg(true), "2023:06:01 14:30:00"},
      {"little-endian", camera_jpeg(false), "2023:06:01 14:30:00"},
      {"only the last change", jpeg(app1_exif(w.block({{text_entry(date_time, "2020:01:02 03:04:05")}}))),
       "2020:01:02 03:04:05"},
      {"digitized and last change",
       jpeg(app1_exif(w.block({{text_entry(date_time, "2020:01:02 03:04:05")},
                               {text_entry(date_time_digitized, "2021:01:02 03:04:05")}}))),
       "2021:01:02 03:04:05"},
      {"an invalid original is passed over",
       jpeg(app1_exif(w.block(
           {{text_entry(date_time, "2020:01:02 03:04:05")}, {text_entry(date_time_original, "2023:13:01 00:00:00")}}))),
       "2020:01:02 03:04:05"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, c.bytes);
    set_exif_original_date_time(path, when);
    std::string expected = c.bytes;
    // find() returns the first occurrence, so the string to be replaced must not occur earlier in
    // the file under another tag.
    auto const at = expected.find(c.replaced);
    ASSERT_NE(at, std::string::npos);
    // Nineteen characters give way to nineteen. The NUL behind them and the rest of the file must
    // stay as they were, hence the comparison of the whole contents.
    expected.replace(at, 19, "2024:03:07 09:05:00");
    EXPECT_EQ(read_file(path), expected);
  }

  write_file(path, camera_jpeg(true));
  set_exif_original_date_time(path, Simple_date_time());
  EXPECT_EQ(read_file(path), camera_jpeg(true)) << "an empty date-time writes nothing";
}

TEST_F(Exif, RefusesToSetTheDateOfAFileWithout)
{
  // The third file does have a date-time, but 2023 is no leap year, so 29 February is invalid and
  // counts as none.
  for (auto const& bytes :
       {minimal_jpeg(), std::string("%PDF-1.4\n"),
        jpeg(app1_exif(Tiff_writer(true).block({{text_entry(date_time, "2023:02:29 10:00:00")}})))}) {
    write_file(path, bytes);
    EXPECT_THROW_MSG(set_exif_original_date_time(path, Simple_date_time(2024, 3, 7, 9, 5, 0)), std::runtime_error,
                     "No exif timestamp found in file \"" + path.string() + "\"");
    // Nothing may be written ahead of the throw.
    EXPECT_EQ(read_file(path), bytes);
  }
  EXPECT_THROW_MSG(set_exif_original_date_time(dir / "væk.jpg", Simple_date_time(2024, 3, 7, 9, 5, 0)),
                   std::runtime_error, "failed to open file\"" + (dir / "væk.jpg").string() + "\" for reading");
}

namespace {

// exiftool's values of the tags, one a line, "-" for a missing one.
std::vector<std::string> exiftool_values(std::filesystem::path const& path, std::string const& tags)
{
  std::vector<std::string> values;
  // With -f an absent tag still prints a line, so the values can be indexed by the order of the
  // tags; -n gives numbers instead of words. The path is put in single quotes and so must not
  // contain one.
  std::istringstream lines(run_command("exiftool -s3 -n -f " + tags + " '" + path.string() + "'"));
  for (std::string line; std::getline(lines, line);) values.push_back(line);
  return values;
}

// exiftool writes 2023:06:01 14:30:00; a missing date-time is "-".
std::string iso_of_exif(std::string const& text)
{
  if (text == "-") return "";
  // Picks the fields by position, so 2023:06:01 14:30:00 becomes 2023-06-01T14:30:00.
  return text.substr(0, 4) + "-" + text.substr(5, 2) + "-" + text.substr(8, 2) + "T" + text.substr(11);
}

// Compares up to the shorter length, so added or lost bytes at the end go unnoticed; the callers
// check the sizes as well.
std::size_t bytes_differing(std::string const& a, std::string const& b)
{
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace

// Photos made by an image tool and tagged by exiftool, read by both.
TEST_F(Exif, AgreesWithExiftoolOnGeneratedPhotos)
{
  struct Case {
    std::string name;
    std::string convert;
    std::string tags;
    std::string moved_tag;  // where the new original date lands
  };
  // CreateDate is exiftool's name for the digitized time and ModifyDate for the last change, so
  // the new date lands in each of the three tags at least once. The # after Orientation makes
  // exiftool take the raw number.
  Case const cases[] = {
      {"ii.jpg", "-size 64x48 gradient:red-blue",
       "-ExifByteOrder=II -ModifyDate='2023:06:02 08:00:00' -DateTimeOriginal='2023:06:01 14:30:00' "
       "-CreateDate='2023:06:01 14:30:01' -Orientation#=6 -ExifImageWidth=64 -ExifImageHeight=48",
       "DateTimeOriginal"},
      {"mm-grey.jpg", "-size 40x30 gradient:white-black -colorspace Gray",
       "-ExifByteOrder=MM -DateTimeOriginal='1999:12:31 23:59:59' -Orientation#=3", "DateTimeOriginal"},
      {"mm-progressive.jpg", "-size 33x17 gradient:red-blue -interlace Plane",
       "-ExifByteOrder=MM -ModifyDate='2024:02:29 12:00:00' -Orientation#=8", "ModifyDate"},
      {"ii-digitized.jpg", "-size 20x10 gradient:red-blue",
       "-ExifByteOrder=II -ModifyDate='2020:01:01 00:00:00' -CreateDate='2021:05:06 07:08:09'", "CreateDate"},
  };
  // The order fixes the indices used below: expected[0] is the width and expected[8] the number of
  // colour components.
  std::string const tags =
      "-ImageWidth -ImageHeight -Orientation -DateTimeOriginal -CreateDate -ModifyDate "
      "-ExifImageWidth -ExifImageHeight -ColorComponents";
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const photo = dir / c.name;
    int status = -1;
    run_command("convert " + c.convert + " '" + photo.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    run_command("exiftool -q -overwrite_original " + c.tags + " '" + photo.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0);

    auto const expected = exiftool_values(photo, tags);
    ASSERT_EQ(expected.size(), 9u);
    Exif_data const data(photo);
    EXPECT_TRUE(data.is_jpeg);
    EXPECT_EQ(data.file_size, std::filesystem::file_size(photo));
    EXPECT_EQ(std::to_string(data.frame_width), expected[0]);
    EXPECT_EQ(std::to_string(data.frame_height), expected[1]);
    // exiftool reports a missing orientation as a dash where the reader gives its default of 1;
    // for the missing pixel sizes below the default is 0.
    EXPECT_EQ(std::to_string(data.orientation), expected[2] == "-" ? "1" : expected[2]);
    EXPECT_EQ(data.date_time_original.iso(), iso_of_exif(expected[3]));
    EXPECT_EQ(data.date_time_digitized.iso(), iso_of_exif(expected[4]));
    EXPECT_EQ(data.date_time.iso(), iso_of_exif(expected[5]));
    EXPECT_EQ(std::to_string(data.pixel_x_dimension), expected[6] == "-" ? "0" : expected[6]);
    EXPECT_EQ(std::to_string(data.pixel_y_dimension), expected[7] == "-" ? "0" : expected[7]);
    EXPECT_EQ(data.greyscale, expected[8] == "1");

    // Taken after exiftool's last write, so the difference measured below is the setter's alone.
    auto const before = read_file(photo);
    set_exif_original_date_time(photo, Simple_date_time(2024, 3, 7, 9, 5, 0));
    auto const after = read_file(photo);
    EXPECT_EQ(exiftool_values(photo, "-" + c.moved_tag), std::vector<std::string>{"2024:03:07 09:05:00"});
    EXPECT_EQ(after.size(), before.size());
    // An upper bound, because characters that happen to agree do not count: going from 2023:06:01
    // 14:30:00 to the new date changes just seven.
    EXPECT_LE(bytes_differing(before, after), 19u);
  }
}

// Truncations and byte changes of every fixture: nothing may throw but the
// documented errors, and setting a date may change at most the 19 bytes of
// one date-time string. Warnings are composed, debug lines are not (for time).
TEST_F(Exif, SurvivesTruncatedAndDamagedFiles)
{
  struct Fixture {
    std::string bytes;
    std::size_t damaged_part;  // past it lie only tables the reader skips
  };
  std::vector<Fixture> fixtures;
  for (auto const& bytes : {camera_jpeg(true), camera_jpeg(false), minimal_jpeg()})
    fixtures.push_back({bytes, bytes.size()});
  for (std::string options : {"-ExifByteOrder=II", "-ExifByteOrder=MM"}) {
    auto const photo = dir / "photo.jpg";
    run_command("convert -size 8x8 gradient:red-blue '" + photo.string() + "' && exiftool -q -overwrite_original " +
                options + " -DateTimeOriginal='2023:06:01 14:30:00' -Orientation#=6 '" + photo.string() + "'");
    auto const bytes = read_file(photo);
    // The exit status is not asked for here; finding the date in the bytes is what shows that the
    // tools ran and the tag was written.
    ASSERT_NE(bytes.find("2023:06:01 14:30:00"), std::string::npos);
    // The file is cut behind the scan marker and its length, and the damage ends behind the first
    // table's marker and length. Each byte kept costs one run for truncation, and two more if it
    // is damaged, so both limits save time.
    fixtures.push_back({bytes.substr(0, bytes.find(be16(0xFFDA)) + 4), bytes.find(be16(0xFFDB)) + 4});
  }
  // Replaces the debug level from SetUp; TearDown sets the level again afterwards.
  set_log_level(severity_level::warning);
  auto const exercise = [&](std::string const& bytes) {
    log.clear();
    write_file(path, bytes);
    EXPECT_NO_THROW(get_filetype(path));
    try {
      set_exif_original_date_time(path, Simple_date_time(2024, 3, 7, 9, 5, 0));
      auto const after = read_file(path);
      EXPECT_EQ(after.size(), bytes.size());
      EXPECT_LE(bytes_differing(bytes, after), 19u);
    } catch (std::runtime_error const& e) {
      // rfind with position 0 tests for a prefix. A runtime_error with another message fails here,
      // and an exception of another type passes the catch and fails the test.
      EXPECT_EQ(std::string(e.what()).rfind("No exif timestamp found in file ", 0), 0u) << e.what();
    }
  };
  for (auto const& fixture : fixtures) {
    auto const& bytes = fixture.bytes;
    SCOPED_TRACE(test_support::hex(bytes.substr(0, 32)));
    // From the empty file to one byte short of the whole.
    for (std::size_t size = 0; size < bytes.size(); ++size) exercise(bytes.substr(0, size));
    for (std::size_t at = 0; at < fixture.damaged_part; ++at) {
      // 0xFF turns all bits over, while 0x01 makes a near miss that may still parse: the digit 0,
      // byte 30, becomes cf or 31, and 31 is the digit 1.
      for (int change : {0xFF, 0x01}) {
        auto damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ change);
        exercise(damaged);
      }
    }
  }
}
