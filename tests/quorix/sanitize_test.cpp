/*
 * Checks the cleaning of text: control characters, blanks, line ends, letter case, malformed
 * UTF-8, file names, and limits in characters or bytes. Most tests run a table of inputs against
 * exact results, often through both the char and the char8_t forms, which must agree. The copying
 * of possibly malformed text is instead compared with a slower reference, a round trip through
 * UTF-32, over fixed and random texts. Functions that demand valid UTF-8 are checked to end the
 * program when they don't get it.
 */
#include "quorix/sanitize.hpp"

#include <climits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/normalize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::hex;

namespace {

std::u8string repeat(std::u8string_view piece, int times)
{
  std::u8string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Retypes the bytes without repairing them; the death test for the byte limit depends on \xFF
// coming through.
std::u8string u8(std::string_view bytes) { return std::u8string(to_u8string_view(bytes)); }

}  // namespace

TEST(Sanitize, GeneralDropsControlsThenCutsThenTrims)
{
  struct Case {
    std::u8string input;
    int limit;
    std::u8string expected;
  };
  Case const cases[] = {
      {u8"", 256, u8""},
      {u8" \t æ\x03øå\t  \t", 256, u8"æøå"},
      {repeat(u8"x", 200) + u8"\x03" + repeat(u8"x", 200), 217, repeat(u8"x", 217)},
      {u8"a\r\nb\x7f" u8"c", 256, u8"abc"},
      // The cut comes before the trimming, so leading blanks use up the limit.
      {u8"   abc", 4, u8"a"},
      {u8"ææææ", 2, u8"ææ"},
      {u8"€\u0080\u00ff", 256, u8"€\u0080\u00ff"},
  };
  // Dropped controls don't count towards the limit: of 400 x with \x03 in the middle, 217 remain.
  // The limit counts characters, so "ææææ" cut to 2 still has four bytes.
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(to_string_view(c.input)));
    EXPECT_EQ(sanitize::general(c.input, c.limit), c.expected);
    EXPECT_EQ(sanitize::general(std::u8string_view(c.input), c.limit), c.expected);
  }
  EXPECT_EQ(sanitize::general(u8" x ", 256), u8"x");

  // Control bytes are found at every place in the words read eight at a time,
  // and no other byte is taken for one.
  for (char8_t control : {u8'\0', u8'\t', u8'\x1F', u8'\x7F'}) {
    // Twenty bytes are two words of eight and a rest of four, so the control byte visits every
    // place in a word and in the rest.
    for (std::size_t at = 0; at < 20; ++at) {
      std::u8string text(20, u8'x');
      text[at] = control;
      EXPECT_EQ(sanitize::general(text, 256), repeat(u8"x", 19)) << int{control} << " at " << at;
    }
  }
  // The bytes start at 0x21 because a space at the front would be trimmed. Together they are not
  // valid UTF-8, and general() must still return them unchanged.
  std::u8string others;
  for (int b = 0x21; b <= 0xFF; ++b)
    if (b != 0x7F) others += static_cast<char8_t>(b);
  EXPECT_EQ(sanitize::general(others, INT_MAX), others);
}

TEST(Sanitize, TrimRemovesOnlySpacesAndTabs)
{
  EXPECT_EQ(sanitize::trim(std::u8string_view()), u8"");
  EXPECT_EQ(sanitize::trim(u8" \t æøå\t  \t"), u8"æøå");
  EXPECT_EQ(sanitize::trim(u8" \t \t"), u8"");
  // A newline stops the trimming, and the no-break space U+00A0 doesn't count as a blank.
  EXPECT_EQ(sanitize::trim(u8"\n a b\u00a0"), u8"\n a b\u00a0");
}

TEST(Sanitize, TrimTrailingWorksOnCodePoints)
{
  std::u8string_view const set = u8"æøåÆØÅ";
  EXPECT_EQ(sanitize::trim_trailing(u8"", set), u8"");
  EXPECT_EQ(sanitize::trim_trailing(u8"Æ", set), u8"");
  // Trimming stops at the last y, so the same letters at the front stay.
  EXPECT_EQ(sanitize::trim_trailing(u8"æøåÆØÅxyzzyæøåÆØÅ", set), u8"æøåÆØÅxyzzy");
  EXPECT_EQ(sanitize::trim_trailing(u8"felt;\r\n\r\n", u8"\r\n"), u8"felt;");
  // Æ (C3 86) and ø (C3 B8) share their lead byte: a byte-wise set would eat both.
  EXPECT_EQ(sanitize::trim_trailing(u8"søø", u8"Æ"), u8"søø");
}

TEST(Sanitize, CopyValidUtf8ReplacesMalformedPiecesAndCuts)
{
  EXPECT_EQ(sanitize::copy_valid_utf8(std::string_view(), INT_MAX), u8"");
  EXPECT_EQ(sanitize::copy_valid_utf8("", INT_MAX), u8"");
  // The lone lead byte C2 becomes U+FFFD, written EF BF BD, and must not take the first byte of æ
  // with it.
  EXPECT_EQ(hex(to_string_view(sanitize::copy_valid_utf8("\xC2" "æøå", INT_MAX))), "ef bf bd c3 a6 c3 b8 c3 a5");
  // ED A0 80 would encode a surrogate; its three bytes give one replacement character together, as
  // does the cut sequence C3 at the end.
  EXPECT_EQ(sanitize::copy_valid_utf8("\xED\xA0\x80" "a\xC3", INT_MAX), u8"\uFFFDa\uFFFD");
  // The replacement for \xFF would be the fourth character, so the limit of 3 removes it.
  EXPECT_EQ(sanitize::copy_valid_utf8("æøå\xFF", 3), u8"æøå");
}

namespace {

// Well-formed characters, one of every kind of malformed piece, and marks.
constexpr std::string_view utf8_pieces[] = {
    "a", " ", "\x7F", "\xC2\x80", "æ", "\xDF\xBF", "\xE0\xA0\x80", "€", "\xED\x9F\xBF", "\xEE\x80\x80",
    "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "𝄞", "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF",
    // overlong forms
    "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
    // surrogates, and values above U+10FFFF
    "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF",
    // bytes that lead nothing, stray continuation bytes, cut sequences
    "\xF8", "\xFC\x80\x80\x80\x80\x80", "\xFE", "\xFF", "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x9D\x84"};

// Pieces and runs of ASCII of every length around the eight-byte words.
std::string random_text(std::mt19937& random)
{
  std::string text;
  // Values 2 and 3 both end in the default branch, so about half the pieces come from the table, a
  // quarter are runs of 0 to 19 x, and a quarter are single random bytes. With n at 0 the text is
  // empty.
  for (int n = std::uniform_int_distribution(0, 8)(random); n > 0; --n) {
    switch (std::uniform_int_distribution(0, 3)(random)) {
    case 0:
      text.append(std::uniform_int_distribution(0, 19)(random), 'x');
      break;
    case 1:
      text += static_cast<char>(std::uniform_int_distribution(0, 255)(random));
      break;
    default:
      text += utf8_pieces[std::uniform_int_distribution<std::size_t>(0, std::size(utf8_pieces) - 1)(random)];
    }
  }
  return text;
}

std::u8string round_trip(std::string_view text)
{
  return utf_convert::utf32_to_utf8(utf_convert::utf8_to_utf32(to_u8string_view(text)));
}

}  // namespace

// Well-formed text skips the round trip through code points; whatever the
// bytes, the result must be the round trip's to the byte.
TEST(Sanitize, CopyValidUtf8GivesExactlyTheRoundTrip)
{
  // The last two texts sit on the edge of an eight-byte word: after "abcdefgh" a lone lead byte
  // opens the next word, and after "abcdefg" the two bytes of æ fall on either side.
  std::vector<std::string> texts = {"", "plain ascii, long enough for words", "Ærø Købmandsgård 𝄞 €",
                                    "\xEF\xBB\xBF", "\xEF\xBB\xBF" "a", "\xEF\xBB\xBF\xEF\xBB\xBF" "a",
                                    "a\xEF\xBB\xBF", "\xEF\xBB\xBF\xC3", "\xEF\xBB", "abcdefgh\xC3", "abcdefg\xC3\xA6"};
  for (auto piece : utf8_pieces) {
    texts.emplace_back(piece);
    // Ten digits in front move the piece to offset 10, inside the second word, and "ab" keeps it
    // from being last.
    texts.push_back("0123456789" + std::string(piece) + "ab");
    texts.push_back(std::string(piece) + "\xEF\xBB\xBF");
  }
  // The fixed seed gives the same texts on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(20240612);
  for (int i = 0; i < 4000; ++i) texts.push_back(random_text(random));

  // One buffer with old content serves all the calls, so a result that is appended, or that keeps
  // bytes from an earlier text, shows up.
  std::u8string storage = u8"left over";
  int well_formed = 0;
  for (auto const& text : texts) {
    SCOPED_TRACE(hex(text));
    auto const expected = round_trip(text);
    bool const strict = utf_convert::is_strict_utf8(to_u8string_view(text));
    well_formed += strict;
    // With "a" in front, a byte order mark can't be the first character, so any special treatment
    // of a leading mark doesn't disturb this check of well-formedness.
    EXPECT_EQ(strict, round_trip("a" + text) == u8("a" + text));
    auto const size = static_cast<int>(text.size());
    // size counts bytes while the limit counts characters, so the two differ once a text has
    // multi-byte characters. Limits of 0 and -1 must match length_limit as well.
    for (int limit : {INT_MAX, size, size / 2, 1, 0, -1}) {
      auto const cut = sanitize::length_limit(std::u8string_view(expected), limit);
      ASSERT_EQ(sanitize::copy_valid_utf8(text, limit), cut) << limit;
      ASSERT_EQ(sanitize::copy_valid_utf8(text, limit, storage), cut) << limit;
    }
  }
  // Without enough well-formed texts the path that skips the round trip would hardly be tested.
  EXPECT_GT(well_formed, 400);
}

TEST(Sanitize, LengthLimitCutsBetweenCharacters)
{
  std::u8string const a = repeat(u8"123456789.", 5);
  std::u8string const b = u8"æøåÆØÅæøåÆØÅ½½½½öööööÖÖÖÖÖÆÆÆÆÆÆÆÆÆÆÆÆÆÆÆØØØØØØØØ.";
  // These are 49 two-byte characters and a point: 50 characters in 99 bytes. With the 50 of a they
  // fill the limit of 100 exactly, in 50 + 99 = 149 bytes.
  ASSERT_EQ(b.size(), 99u);
  auto const cut = sanitize::length_limit(a + b + a, 100);
  EXPECT_EQ(cut, a + b);
  EXPECT_EQ(cut.size(), 149u);
  EXPECT_EQ(sanitize::length_limit(u8"", 100), u8"");
  EXPECT_EQ(sanitize::length_limit(u8"æøå", 3), u8"æøå");
  EXPECT_EQ(sanitize::length_limit(u8"æøå", 0), u8"");
  // The symbol takes four bytes but counts as one character.
  EXPECT_EQ(sanitize::length_limit(std::u8string_view(u8"a🜈b"), 2), u8"a🜈");
  EXPECT_EQ(sanitize::length_limit(std::string_view("a🜈b"), 2), "a🜈");
}

TEST(Sanitize, ByteLengthLimitKeepsWholeCharacters)
{
  struct Case {
    std::u8string_view input;
    int limit;
    std::u8string_view expected;
  };
  constexpr Case cases[] = {
      {u8"हxxxxxxxहx", 10, u8"हxxxxxxx"},
      {u8"ह!!!!हx", 10, u8"ह!!!!ह"},
      {u8"ह!!!!xह", 10, u8"ह!!!!x"},
      {u8"", 100, u8""},
      {u8"abc", 3, u8"abc"},
      {u8"ह", 2, u8""},
      {u8"ab", 0, u8""},
  };
  // ह takes three bytes. In the first row 3 + 7 fills the 10 bytes; in the third, 3 + 4 + 1 = 8
  // and another ह would make 11, so the result stops at 8 bytes.
  for (auto const& c : cases) {
    SCOPED_TRACE(to_string_view(c.input));
    EXPECT_EQ(sanitize::byte_length_limit(c.input, c.limit), c.expected);
  }
  EXPECT_EQ(sanitize::byte_length_limit(u8"हxxxxxxxहx", 10).size(), 10u);
}

TEST(SanitizeDeathTest, NarrowFormsAndByteLimitRequireValidUtf8)
{
  char const* const expected = "Fejl detekteret i %s: indgangsbetingelse ikke opfyldt:\n"
                               "quorix::utf_convert::is_valid_utf8 \\(sv\\)";
  // replace() returns a reference to the local string, but the lambda returns by value, so the
  // caller gets a copy. The parentheses in the pattern are escaped because it is matched as a
  // regular expression.
  auto message = [&](char const* where) {
    std::string text(expected);
    return text.replace(text.find("%s"), 2, where);
  };
  EXPECT_EXIT(sanitize::for_filename(std::string_view("a\x80")), testing::ExitedWithCode(1),
              message("for_filename"));
  // The literal is split because "\xC3a" would be read as one longer hex escape.
  EXPECT_EXIT(sanitize::length_limit(std::string_view("\xC3" "a"), 5), testing::ExitedWithCode(1),
              message("length_limit"));
  EXPECT_EXIT(sanitize::byte_length_limit(u8(std::string_view("\xFF")), 5), testing::ExitedWithCode(1),
              message("byte_length_limit"));
}

TEST(Sanitize, LineSplitCleansEachLine)
{
  struct Case {
    std::u8string_view input;
    std::vector<std::u8string> lines;
  };
  Case const cases[] = {
      {u8"", {}},
      {u8"a\r\nb\r\n", {u8"a", u8"b"}},
      {u8"\nx", {u8"", u8"x"}},
      {u8"x\n", {u8"x"}},
      {u8"a\rb\n\nc", {u8"a", u8"b", u8"", u8"c"}},
      {u8"  indrykket\t\x01\n\n", {u8"indrykket", u8""}},
  };
  // CR LF counts as one line end, and so does a lone CR or LF. A line end closes a line without
  // opening another, so "x\n" gives one line and "" gives none, while an empty line in between is
  // kept.
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(to_string_view(c.input)));
    EXPECT_EQ(sanitize::line_split_general(c.input), c.lines);
  }
  // The narrow form lets the malformed \xFF through, unlike the narrow for_filename, which ends
  // the program on such bytes.
  EXPECT_EQ(sanitize::line_split_general(std::string_view(" æ\r\nø\xFF")),
            (std::vector<std::string>{"æ", "ø\xFF"}));
}

TEST(Sanitize, ForFilenameKeepsOnlySafeCharacters)
{
  struct Case {
    std::u8string_view input;
    std::u8string_view expected;
  };
  constexpr Case cases[] = {
      {u8" a/b:c ", u8"abc"},
      {u8"Faktura 12. marts 2024.pdf", u8"Faktura 12. marts 2024.pdf"},
      {u8"?", u8""},
      {u8"\"*/:<>?\\^|~\x01\x7f", u8""},
      {u8" !#$%&'()+,-.;=@[]_`{}", u8"!#$%&'()+,-.;=@[]_`{}"},
      {u8"Æblegrød – ½ kg\t", u8"Æblegrød – ½ kg"},
      {u8"../../etc/passwd", u8"....etcpasswd"},
  };
  // Slashes are removed but points stay, so "../../etc/passwd" shrinks to one name,
  // "....etcpasswd". Blanks go only at the ends.
  for (auto const& c : cases) {
    SCOPED_TRACE(to_string_view(c.input));
    EXPECT_EQ(sanitize::for_filename(c.input), c.expected);
    EXPECT_EQ(sanitize::for_filename(std::u8string(c.input)), c.expected);
    EXPECT_EQ(sanitize::for_filename(to_string_view(c.input)), to_string_view(c.expected));
  }
}

// A name cleaned down to dots would point at the folder itself or its
// parent; it counts as empty, so the caller falls back to its own name.
TEST(Sanitize, ForFilenameNeverGivesADotName)
{
  // "./." and "?.*." turn into dots only once the other characters are gone, so the check for dots
  // has to look at the cleaned name.
  for (std::u8string_view input : {u8".", u8"..", u8" .. ", u8"./.", u8"?.*.", u8"...", u8".\t"}) {
    SCOPED_TRACE(to_string_view(input));
    EXPECT_EQ(sanitize::for_filename(input), u8"");
    EXPECT_EQ(sanitize::for_filename(to_string_view(input)), "");
  }
  EXPECT_EQ(sanitize::for_filename(u8".a"), u8".a");
  // The blank between the points makes this more than a name of dots, so it is kept.
  EXPECT_EQ(sanitize::for_filename(u8". ."), u8". .");
}

TEST(Normalize, LineEnds)
{
  struct Case {
    std::u8string_view input;
    std::u8string_view unix_form;
    std::u8string_view dos_form;
  };
  constexpr Case cases[] = {
      {u8"æøå\n", u8"æøå\n", u8"æøå\r\n"},
      {u8"æøå\r\n", u8"æøå\n", u8"æøå\r\n"},
      {u8"a\rb", u8"a\nb", u8"a\r\nb"},
      {u8"\n\r\r\n\n", u8"\n\n\n\n", u8"\r\n\r\n\r\n\r\n"},
      {u8"", u8"", u8""},
  };
  // The fourth row reads as LF, CR, CR LF, LF, which makes four line ends. The DOS form must not
  // add a second CR to a line end that already has one.
  for (auto const& c : cases) {
    SCOPED_TRACE(hex(to_string_view(c.input)));
    EXPECT_EQ(normalize::unix_line_ends(c.input), c.unix_form);
    EXPECT_EQ(normalize::dos_line_ends(c.input), c.dos_form);
  }
}

TEST(Normalize, SimpleCaseChangesAsciiLettersOnly)
{
  EXPECT_EQ(normalize::simple_trimmed_lowercase(u8" \tæøåZzÆØÅ \t "), u8"æøåzzÆØÅ");
  EXPECT_EQ(normalize::simple_trimmed_uppercase(u8" \tæøåzZÆØÅ \t "), u8"æøåZZÆØÅ");
  // The two bytes of Æ stay as they are, and the lone \xFF below shows that these narrow forms
  // don't demand valid UTF-8.
  EXPECT_EQ(normalize::simple_trimmed_lowercase(std::string_view(" MOMS25\xC3\x86 ")), "moms25\xC3\x86");
  EXPECT_EQ(normalize::simple_trimmed_uppercase(std::string(" u\xFF ")), "U\xFF");
}

TEST(Normalize, DanishCaseIsTheLookupKey)
{
  // Unlike the simple forms above, these change the Danish letters too.
  EXPECT_EQ(normalize::trimmed_lowercase(u8" \tÆBLEGRØD Å "), u8"æblegrød å");
  EXPECT_EQ(normalize::trimmed_uppercase(u8"\tu25æ "), u8"U25Æ");
}

TEST(Normalize, NarrowAndRemoveWhitespace)
{
  EXPECT_EQ(normalize::narrow_whitespace(u8"æ    æÅ  \t\r\n  Ö ö"), u8"æ æÅ Ö ö");
  // The blanks on both sides of the dropped \x7f join into one, whereas a control character
  // without blanks around it, as in the next check, leaves none behind.
  EXPECT_EQ(normalize::narrow_whitespace(u8"\n a\x01 \x7f b \t"), u8"a b");
  EXPECT_EQ(normalize::narrow_whitespace(u8"a\x01" u8"b"), u8"ab");
  EXPECT_EQ(normalize::narrow_whitespace(u8""), u8"");
  // Only whitespace goes here: the \x01 stays, although narrow_whitespace removes it.
  EXPECT_EQ(normalize::remove_all_whitespace(u8" 1 000\t00\r\n0,5 \x01"), u8"1000000,5\x01");
}
