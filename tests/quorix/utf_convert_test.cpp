/*
 * Pins the conversions between UTF-8, UTF-16, UTF-32, wide strings and octets, both as one-shot
 * calls and as converter objects that carry an unfinished sequence from one call to the next. Many
 * tests walk a table and trace the input, so that a failure names its row. Malformed input is
 * expected to come out as U+FFFD rather than as an error. The iconv test runs the system's own
 * tool on a temporary file and so needs iconv installed.
 */
#include "quorix/utf_convert.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::utf_convert;
using test_support::hex;

namespace {

// Plain char text lets the result be compared with literals that spell out raw bytes, and be
// printed in a trace.
std::string bytes(std::u8string_view text) { return std::string(to_string_view(text)); }

}  // namespace

TEST(UtfConvert, EncodesAndDecodesOneCodePoint)
{
  struct Case {
    char32_t code_point;
    std::u8string_view utf8;
  };
  // The rows cover each UTF-8 length from one to four bytes, including the last code point of
  // each: U+7F, U+7FF, U+FFFF and U+10FFFF.
  constexpr Case cases[] = {{0x61, u8"a"},       {0xA2, u8"¢"},       {0x939, u8"ह"},
                            {0x20AC, u8"€"},     {0xD55C, u8"한"},    {0x10348, u8"𐍈"},
                            {0x7F, u8"\x7f"},    {0x7FF, u8"\u07FF"}, {0xFFFF, u8"\uFFFF"},
                            {0x10FFFF, u8"\U0010FFFF"}};
  for (auto const& c : cases) {
    // C++20 deletes the output of char32_t to narrow streams, hence the cast to a number.
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(utf32_to_utf8(c.code_point), c.utf8);
    EXPECT_EQ(utf8_to_utf32(c.utf8), std::u32string(1, c.code_point));
  }
  EXPECT_EQ(utf32_to_utf8(std::u32string_view()), u8"");
  EXPECT_EQ(utf8_to_utf32(u8""), U"");
  EXPECT_EQ(utf32_to_utf8(U"æ𐍈x"), u8"æ𐍈x");
}

TEST(UtfConvert, EncodingRefusesSurrogatesAndValuesBeyondUnicode)
{
  // The first and the last surrogate, the first value past U+10FFFF, and the largest value the
  // type can hold.
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(utf32_to_utf8(c), utf8_replacement());
  }
  EXPECT_EQ(bytes(utf8_replacement()), "\xEF\xBF\xBD");
}

TEST(UtfConvert, EachMalformedPieceDecodesToOneReplacement)
{
  struct Case {
    std::string_view utf8;
    std::u32string_view expected;
  };
  // A sequence of the right shape but with a forbidden value gives one replacement for the whole
  // of it, not one for each byte: F0 80 80 AF becomes a single U+FFFD. Literals are split where a
  // hex digit follows an escape, since "\xC3A" would be read as one escape.
  constexpr Case cases[] = {
      {"\xC0\x80", U"\uFFFD"},                 // overlong NUL
      {"\xE0\x80\xAF", U"\uFFFD"},             // overlong 3-byte
      {"\xF0\x80\x80\xAF", U"\uFFFD"},         // overlong 4-byte
      {"\xED\xA0\x80", U"\uFFFD"},             // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},         // above U+10FFFF
      {"\x80", U"\uFFFD"},                     // stray continuation
      {"\x80\xBF", U"\uFFFD\uFFFD"},           // one per stray byte
      {"\xC3" "A", U"\uFFFDA"},                // the interrupting byte is kept
      {"\xE2\x82\xC3\xA6", U"\uFFFDæ"},        // interrupted by a lead byte
      {"\xF8" "a\xFF", U"\uFFFDa\uFFFD"},      // bytes that lead nothing
      {"a\xC3", U"a\uFFFD"},                   // unfinished at the end
      {"\xEF\xBB\xBF" "A", U"A"},              // a leading mark goes
      {"A\xEF\xBB\xBF", U"A\uFEFF"},           // an inner one stays
      {"\xEF\xBB\xBF\xEF\xBB\xBF", U"\uFEFF"}, // only the first goes
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(c.utf8));
    EXPECT_EQ(utf8_to_utf32(to_u8string_view(c.utf8)), c.expected);
  }
}

TEST(UtfConvert, IncrementalDecoderFinishesSequencesAcrossPieces)
{
  std::string const text = "\xEF\xBB\xBF" "æ€𐍈";
  // The text has 3+2+3+4 = 12 bytes, so the cuts fall at 0 to 12. Cuts 1 and 2 split the mark
  // itself, cut 4 splits the æ, and cut 0 makes the first piece empty. Each cut needs a new
  // converter, because the object remembers pending bytes and whether the mark may still come.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    utf8_to_utf32_converter convert(true);
    auto out = convert(text.data(), text.data() + cut);
    out += convert(text.data() + cut, text.data() + text.size());
    EXPECT_FALSE(convert.dirty());
    // The mark is dropped only when the first piece that yields anything
    // starts with it.
    EXPECT_EQ(out, U"æ€𐍈");
  }
  // With false the mark is decoded like any other character, as U+FEFF.
  utf8_to_utf32_converter keep(false);
  std::string_view const marked = "\xEF\xBB\xBF" "a";
  EXPECT_EQ(keep(marked.data(), marked.data() + marked.size()), U"\uFEFFa");
  utf8_to_utf32_converter half(true);
  std::string_view const lead = "\xC3";
  EXPECT_EQ(half(lead.data(), lead.data() + 1), U"");
  // A lone lead byte gives no output yet, so dirty() is what tells the caller that a sequence is
  // still waiting.
  EXPECT_TRUE(half.dirty());
}

TEST(UtfConvert, Utf16UnitsWithAndWithoutTheAstralPlanes)
{
  // U+1F708 less 0x10000 is 0xF708, whose upper ten bits are 0x3D and lower ten 0x308; added to
  // D800 and DC00 they give D83D DF08. The BMP form has no pairs and puts one U+FFFD for the whole
  // character.
  EXPECT_EQ(utf8_to_utf16(u8"🜈"), u"\xD83D\xDF08");
  EXPECT_EQ(utf8_to_utf16_bmp(u8"🜈"), u"\xFFFD");
  // A one-shot call has no later piece to wait for, so the unfinished C3 becomes a replacement at
  // once.
  EXPECT_EQ(utf8_to_utf16(u8"æ\xC3"), u"æ\xFFFD");
  EXPECT_EQ(utf8_to_utf16(u8"\uFEFFx"), u"x");

  utf8_to_utf16_converter piecewise;
  std::u8string_view const text = u8"a🜈";
  // Three bytes are the "a" and half of the four-byte character, so the cut falls in the middle of
  // a sequence.
  auto out = piecewise(text.data(), text.data() + 3);
  EXPECT_TRUE(piecewise.dirty());
  out += piecewise(text.data() + 3, text.data() + text.size());
  EXPECT_EQ(out, u"a\xD83D\xDF08");
}

TEST(UtfConvert, Utf16DecodingReplacesUnpairedSurrogates)
{
  struct Case {
    std::u16string_view utf16;
    std::u8string_view utf8;
  };
  // A surrogate without its partner becomes one U+FFFD, and the unit after it is decoded afresh.
  // In D800 D800 DC00 the first is replaced, while the other two pair up to U+10000.
  constexpr Case cases[] = {
      {u"\xD800", u8"\uFFFD"},
      {u"\xD800" u"A", u8"\uFFFDA"},
      {u"\xDC00" u"A", u8"\uFFFDA"},
      {u"\xD800\xD800\xDC00", u8"\uFFFD𐀀"},
      {u"\xD83D\xDF08" u"æ", u8"🜈æ"},
      {u"", u8""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(bytes(c.utf8));
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
  }
}

TEST(UtfConvert, Utf16OctetsCarryTheMarkOfTheirOrder)
{
  // ¢ is U+00A2: big endian writes 00 a2 behind the mark fe ff, little endian a2 00 behind ff fe.
  EXPECT_EQ(hex(utf8_to_utf16be_octets(u8"¢")), "fe ff 00 a2");
  EXPECT_EQ(hex(utf8_to_utf16le_octets(u8"¢")), "ff fe a2 00");
  EXPECT_EQ(hex(utf8_to_utf16be_octets(std::string_view("¢"))), "fe ff 00 a2");
  EXPECT_EQ(hex(utf8_to_utf16le_octets(std::string_view("🜈"))), "ff fe 3d d8 08 df");
  // Empty text gives no octets at all, not even a mark.
  EXPECT_EQ(utf8_to_utf16be_octets(std::string_view()), "");
  EXPECT_EQ(utf8_to_utf16le_octets(u8""), "");
  EXPECT_EQ(hex(utf8_to_utf16be_octets(std::string_view("a\xC3"))), "fe ff 00 61 ff fd");
  EXPECT_EQ(hex(utf8_to_utf16le_octets(std::string_view("a\xC3"))), "ff fe 61 00 fd ff");
  // A text that is only an unfinished sequence is still marked.
  EXPECT_EQ(hex(utf8_to_utf16be_octets(std::string_view("\xC3"))), "fe ff ff fd");

  utf8_to_utf16_octets_converter unmarked(endianness::big, false);
  std::string_view const text = "ab";
  EXPECT_EQ(hex(unmarked(text.data(), text.data() + 2)), "00 61 00 62");
  // The mark goes before the first output only: the second call on the same object gives just the
  // octets of "b".
  utf8_to_utf16_octets_converter marked(endianness::little, true);
  EXPECT_EQ(hex(marked(text.data(), text.data() + 1)), "ff fe 61 00");
  EXPECT_EQ(hex(marked(text.data() + 1, text.data() + 2)), "62 00");
}

// iconv judges the octets: for valid text ours are its UTF-16BE/LE bytes
// behind the byte-order mark. A text must not begin with U+FEFF, which our
// conversions drop and iconv keeps.
TEST(UtfConvert, Utf16OctetsAgreeWithIconv)
{
  test_support::Temp_dir dir;
  // Among these are U+10000, the first character that needs a pair, U+E000, the first after the
  // surrogates, and a U+FEFF that is not at the start and so must be kept.
  std::u8string_view const texts[] = {
      u8"a",
      u8"Æblegrøden er færdig, så må vi spise.",
      u8"a£हẞႠ🜈bcdef",
      u8"€ ‰ “citat” — ½ ¤ ©",
      u8"\t\r\n\x7f" u8"kontrol",
      u8"\U0001F600\U0010FFFD\U00010000\uFFFD\uE000\uFFFF",
      u8"x\uFEFF",
  };
  for (auto const text : texts) {
    SCOPED_TRACE(bytes(text));
    auto const input = dir / "input.txt";
    test_support::write_file(input, to_string_view(text));
    for (auto [order, name] : {std::pair{endianness::big, "UTF-16BE"}, std::pair{endianness::little, "UTF-16LE"}}) {
      int status = -1;
      // With the byte order in the encoding's name iconv writes no mark, so the expected one is
      // put in front here.
      auto const expected = utf16_bom(order) + test_support::run_command(
                                                   "iconv -f UTF-8 -t " + std::string(name) + " " + input.string(),
                                                   &status);
      // Stops before the comparison if iconv did not succeed; the starting value of -1 also fails
      // here if no status is stored.
      ASSERT_EQ(status, 0);
      auto const ours = order == endianness::big ? utf8_to_utf16be_octets(text) : utf8_to_utf16le_octets(text);
      EXPECT_EQ(hex(ours), hex(expected)) << name;
    }
  }
}

TEST(UtfConvert, WideStringsHoldOneCodePointEach)
{
  auto const wide = utf8_to_wstring(u8"åh, jeg dør");
  // Eleven characters, though thirteen bytes in UTF-8. One unit for each code point requires a
  // 32-bit wchar_t, as on Linux.
  EXPECT_EQ(wide.size(), 11u);
  EXPECT_EQ(wide, L"åh, jeg dør");
  EXPECT_EQ(wstring_to_utf8(wide), u8"åh, jeg dør");
  EXPECT_EQ(wstring_to_utf8(L"🜈"), u8"🜈");
  EXPECT_EQ(utf8_to_wstring(u8"\xC3"), L"\xFFFD");
}

TEST(UtfConvert, MeasuresAndCutsByCodePoints)
{
  EXPECT_EQ(ucs_length(u8"Aæueåæøiæå, æa"), 14);
  EXPECT_EQ(ucs_length(u8""), 0);
  EXPECT_EQ(leading_ucs_code_points(u8"Æblegrøden", 7), u8"Æblegrø");
  EXPECT_EQ(leading_ucs_code_points(u8"Æble", 0), u8"");
  // Asking for more code points than there are gives the whole text.
  EXPECT_EQ(leading_ucs_code_points(u8"Æble", 10), u8"Æble");
  // The result is in bytes: the first six characters take 1+2+3+3+3+4 = 16.
  EXPECT_EQ(char_length_of_leading_ucs_code_points(u8"a£हẞႠ🜈bcdef", 6), 16);
  // Continuation bytes after the n-th code point go along, even stray ones.
  EXPECT_EQ(char_length_of_leading_ucs_code_points(to_u8string_view("ab\x80\x80" "c"), 2), 4);
}

TEST(UtfConvert, ValidityIsStructural)
{
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Only the pattern of lead and continuation bytes counts. The overlong C0 80 and the surrogate
  // ED A0 80 fit it and pass, and so does a text that stops inside a sequence. A stray
  // continuation byte, F8, or a sequence broken by another byte does not.
  constexpr Case cases[] = {
      {"æøå", true},   {"", true},          {"\xC3" "A", false}, {"\x80", false},
      {"\xF8", false}, {"a\xC3", true},     {"\xC0\x80", true},  {"\xED\xA0\x80", true},
      {"\xC3\xC3", false}, {"𐍈", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(c.text));
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    EXPECT_EQ(is_valid_utf8(to_u8string_view(c.text)), c.valid);
    // ASCII is skipped in words of eight bytes; a run before the text never
    // changes the answer, one inside a sequence always ends it.
    for (std::size_t run = 1; run < 18; ++run) {
      // Runs of 1 to 17 place the text at every offset within a word, and also behind two whole
      // words.
      EXPECT_EQ(is_valid_utf8(std::string(run, 'x') + std::string(c.text)), c.valid) << run;
      // E2 82 lacks one byte. The x that follows breaks the sequence, so the AC at the end cannot
      // complete it.
      EXPECT_FALSE(is_valid_utf8("\xE2\x82" + std::string(run, 'x') + "\xAC")) << run;
    }
  }
}

// Strict is what decoding and encoding again give back unchanged.
TEST(UtfConvert, StrictlyValidMeansWellFormedToTheEnd)
{
  struct Case {
    std::string_view text;
    bool strict;
  };
  // The limits lie close together: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 is the next
  // value and fails. E0 9F BF is U+7FF written a byte too long. Unlike the structural check above,
  // this one also refuses an unfinished end.
  constexpr Case cases[] = {
      {"", true},           {"æøå € 𐍈", true},     {"\xEF\xBB\xBF" "a", true}, {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\x80", false},  {"\xE0\x9F\xBF", false}, {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},
      {"a\xC3", false},     {"abcdefgh\xE2\x82", false}, {"\x80", false},         {"\xF8\x80", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(c.text));
    EXPECT_EQ(is_strict_utf8(to_u8string_view(c.text)), c.strict);
  }
}

TEST(UtfConvert, FindsThePrivateUseArea)
{
  // Both ends of the area count, U+E000 and U+F8FF, and the character need not come first in the
  // text.
  EXPECT_TRUE(is_in_private_use_area(u8"a\uE000"));
  EXPECT_TRUE(is_in_private_use_area(u8"\uF8FF"));
  EXPECT_FALSE(is_in_private_use_area(u8"\uF900"));
  EXPECT_FALSE(is_in_private_use_area(u8"æøå"));
}

TEST(UtfConvert, CollectorKeepsWholeCharactersOnly)
{
  utf8_collector collector;
  EXPECT_TRUE(collector.empty());
  collector.feed(0xC3);
  EXPECT_FALSE(collector.complete());
  // The two questions differ while a sequence is pending: no whole character is held yet, so the
  // collector is empty but not complete.
  EXPECT_TRUE(collector.empty());
  collector.feed(0xA6);
  EXPECT_EQ(collector.get(), u8"æ");
  EXPECT_EQ(collector.ucs_length(), 1);
  EXPECT_TRUE(collector.complete());

  collector.reset();
  collector.feed(0xC3);
  collector.feed('A');  // lost with the sequence it broke
  // Here the interrupting byte is swallowed, whereas utf8_to_utf32 above keeps it and decodes C3
  // "A" to U+FFFD and "A".
  EXPECT_EQ(collector.get(), utf8_replacement());
  EXPECT_EQ(collector.ucs_length(), 1);
  EXPECT_TRUE(collector.complete());

  collector.reset();
  for (char8_t b : std::u8string_view(u8"x🜈")) collector.feed(b);
  collector.feed(0x80);
  collector.feed(0xFF);
  // Outside a sequence each stray byte gets a replacement of its own, which makes four characters
  // with the x and the 🜈.
  EXPECT_EQ(collector.get(), u8"x🜈\uFFFD\uFFFD");
  EXPECT_EQ(collector.ucs_length(), 4);
}

TEST(UtfConvert, ReadsTheEnvironmentByteForByte)
{
  test_support::Scoped_env unset("RAVNBOK_TEST_UNSET", std::nullopt);
  EXPECT_EQ(u8getenv("RAVNBOK_TEST_UNSET"), u8"");
  test_support::Scoped_env set("RAVNBOK_TEST_VALUE", "bøf\xFF");
  // FF never occurs in UTF-8, so getting it back shows that the value is passed on unchecked.
  EXPECT_EQ(u8getenv(u8"RAVNBOK_TEST_VALUE"), std::u8string(to_u8string_view("bøf\xFF")));
}

TEST(UtfConvert, SingleValueConversionsTakeTheLowBits)
{
  // Being static_asserts, these also require the conversions to work in constant expressions.
  // 0x1E6 keeps only E6, and the byte FF becomes 255, not -1.
  static_assert(to_c8(0x1E6) == 0xE6);
  static_assert(to_c8_int(char8_t{0xFF}) == 255);
  static_assert(to_c16(0x1FFFD) == 0xFFFD);
  static_assert(to_c32_int(U'€') == 0x20AC);
  static_assert(to_c16_int(to_c16(0xD83D)) == 0xD83D);
  static_assert(to_c32(0x10348) == U'𐍈');
  std::ostringstream out;
  // Each char8_t goes out as one raw byte, so C3 and A6 together form the æ.
  out << char8_t{0xC3} << char8_t{0xA6} << as_char(u8'x');
  EXPECT_EQ(out.str(), "æx");
}

TEST(UtfConvert, EqualityAndInequalityAreByteForByte)
{
  // The same letter composed and decomposed: equal to a reader, not to us.
  std::u8string const composed = u8"\u00E5";
  std::u8string const decomposed = u8"a\u030A";
  EXPECT_TRUE(composed == std::u8string(u8"å"));
  EXPECT_FALSE(composed != std::u8string(u8"å"));
  EXPECT_FALSE(composed == decomposed);
  EXPECT_TRUE(composed != decomposed);
  // The given length of 2 brings the zero byte into the string; a comparison that stopped at NUL
  // would call the two equal.
  EXPECT_FALSE(std::u8string(u8"a") == std::u8string(u8"a\0", 2));
  EXPECT_TRUE(std::u8string(u8"a") != std::u8string(u8"a\0", 2));
}
