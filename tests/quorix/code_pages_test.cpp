// Windows-1252 and Mac OS Roman encodings, judged by iconv where it can.
#include <gtest/gtest.h>

#include "quorix/cp1252.hpp"
#include "quorix/mac_roman.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::hex;

namespace {

// Takes raw bytes, so that a test can also build text that is not valid UTF-8.
std::u8string u8(std::string_view bytes) { return std::u8string(to_u8string_view(bytes)); }

// Pairs an encoder with the name iconv has for the same set, so that one loop can test both sets.
struct Code_page {
  char const* iconv_name;
  std::string (*encode)(std::u8string_view);
  int first_byte_after_ascii;  // DEL is a character of Mac OS Roman only
};

Code_page const cp1252{"CP1252", utf8_to_cp1252, 0x80};
Code_page const mac_roman{"MACINTOSH", utf8_to_mac_roman, 0x7F};

// Runs the iconv command on a file, which spares the input from shell quoting. Each call
// overwrites the same file. Error output is dropped, so a caller who needs to know whether
// everything was converted must pass status.
std::string iconv(test_support::Temp_dir const& dir, std::string const& options, std::string_view input,
                  int* status = nullptr)
{
  auto const file = dir / "input";
  test_support::write_file(file, input);
  return test_support::run_command("iconv " + options + " " + file.string() + " 2>/dev/null", status);
}

// Every printable character of the set as iconv decodes it, one per byte;
// bytes the set leaves unassigned are skipped.
std::vector<std::pair<unsigned char, std::u8string>> printable_characters(test_support::Temp_dir const& dir,
                                                                          Code_page const& set)
{
  std::vector<unsigned char> bytes;
  std::string lines;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b < 0x7F || b >= set.first_byte_after_ascii) {
      bytes.push_back(static_cast<unsigned char>(b));
      lines += static_cast<char>(b);
      // One line per byte keeps bytes and characters in step. With -c iconv drops a byte it cannot
      // decode, such as 81 in CP1252, but its newline stays, and the empty line is then skipped
      // below instead of shifting all that follow.
      lines += '\n';
    }
  }
  auto const decoded = iconv(dir, std::string("-c -f ") + set.iconv_name + " -t UTF-8", lines);
  std::vector<std::pair<unsigned char, std::u8string>> characters;
  std::size_t start = 0;
  for (unsigned char b : bytes) {
    auto const end = decoded.find('\n', start);
    // Guards against output that ends early, as when iconv is absent; the count in the test then
    // fails.
    if (end == std::string::npos) break;
    auto const character = u8(std::string_view(decoded).substr(start, end - start));
    auto const code_point = utf_convert::utf8_to_utf32(character);
    // Skip unassigned bytes, C1 controls and private use (the Apple logo).
    bool const printable = code_point.size() == 1 && !(code_point[0] >= 0x80 && code_point[0] < 0xA0) &&
                           !utf_convert::is_in_private_use_area(character);
    if (printable) characters.emplace_back(b, character);
    start = end + 1;
  }
  return characters;
}

}  // namespace

TEST(CodePages, MapsTheDanishLettersAndReplacesTheRest)
{
  struct Case {
    std::u8string input;
    std::string_view cp1252;
    std::string_view mac_roman;
  };
  // The expected bytes are in hex, and 3f is the question mark that replaces what a set lacks. A
  // character of several bytes gives a single one. A broken sequence costs only itself: after the
  // lone C3 the "A" survives. Tab and line breaks are replaced too. A byte order mark is dropped
  // at the start of the text but replaced later on.
  Case const cases[] = {
      {u8"æøå€", "e6 f8 e5 80", "be bf 8c db"},
      {u8"ÆØÅ", "c6 d8 c5", "ae af 81"},
      {u8"\t\r\n", "3f 3f 3f", "3f 3f 3f"},
      {u8"\x7f", "3f", "7f"},
      {u8"🜈", "3f", "3f"},
      {u8"\uFFFD", "3f", "3f"},
      {u8("\xC3" "A"), "3f 41", "3f 41"},
      {u8"", "", ""},
      {u8"\uFEFFa\uFEFF", "61 3f", "61 3f"},
      {u8"\uF8FF\u0081Ω", "3f 3f 3f", "3f 3f bd"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(to_string_view(c.input)));
    EXPECT_EQ(hex(utf8_to_cp1252(c.input)), c.cp1252);
    EXPECT_EQ(hex(utf8_to_mac_roman(c.input)), c.mac_roman);
  }
}

TEST(CodePages, EveryPrintableCharacterAgreesWithIconv)
{
  test_support::Temp_dir dir;
  for (auto const* set : {&cp1252, &mac_roman}) {
    SCOPED_TRACE(set->iconv_name);
    // Both sets have 95 characters from 20 to 7E. CP1252 adds 128 bytes from 80, less 5
    // unassigned: 218. Mac OS Roman adds 129 from 7F, less the Apple logo: 223.
    auto const characters = printable_characters(dir, *set);
    // 218 and 223 characters; glibc's Mac OS Roman has its own at C6 (below).
    EXPECT_EQ(characters.size(), set == &cp1252 ? 218u : 223u);
    std::u8string all;
    for (auto const& [byte, character] : characters) {
      if (set == &mac_roman && byte == 0xC6) continue;
      all += character;
      EXPECT_EQ(hex(set->encode(character)), hex(std::string(1, static_cast<char>(byte))))
          << u8string_to_string(character);
    }
    // Starts as a failure, so the check below passes only if the command has reported success. The
    // characters were found by decoding; here iconv encodes them all at once, which tests the
    // other direction.
    int status = -1;
    auto const expected = iconv(dir, std::string("-f UTF-8 -t ") + set->iconv_name, to_string_view(all), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(set->encode(all), expected);
  }
}

// The standard Mac OS Roman table puts INCREMENT (U+2206) at C6; glibc puts
// GREEK CAPITAL DELTA (U+0394) there and refuses U+2206. We keep the standard.
TEST(CodePages, MacRomanKeepsTheStandardIncrementSign)
{
  test_support::Temp_dir dir;
  EXPECT_EQ(hex(utf8_to_mac_roman(u8"∆")), "c6");
  EXPECT_EQ(hex(utf8_to_mac_roman(u8"Δ")), "3f");
  // Pins down the difference that makes the test above leave out C6. If this line fails, iconv's
  // table has changed and that exception needs another look.
  EXPECT_EQ(hex(iconv(dir, "-f UTF-8 -t MACINTOSH", "Δ")), "c6");
}

TEST(CodePages, DanishTextsAgreeWithIconv)
{
  test_support::Temp_dir dir;
  // Each text may use only characters found in both sets. Without -c iconv reports failure on any
  // other, and the test stops there, since its output would be no measure for the encoder.
  std::string_view const texts[] = {
      "Æblegrøden er færdig, så må vi spise.",
      "Faktura nr. 1234 — beløb 1.234,50 € inkl. moms (25 %)",
      "«Citat» ‹enkelt› “dobbelt” ‘enkelt’ … † ‡ • ‰ ™",
      "Ærø, Østerbro, Ålborg, Århus: ÆØÅ æøå ÄÖÜ äöü é è ñ ç ß",
      "!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~",
  };
  for (auto const text : texts) {
    SCOPED_TRACE(text);
    for (auto const* set : {&cp1252, &mac_roman}) {
      int status = -1;
      auto const expected = iconv(dir, std::string("-f UTF-8 -t ") + set->iconv_name, text, &status);
      ASSERT_EQ(status, 0) << set->iconv_name;
      EXPECT_EQ(hex(set->encode(to_u8string_view(text))), hex(expected)) << set->iconv_name;
    }
  }
}
