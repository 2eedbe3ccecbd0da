/*
 * Converts text between UTF-8, UTF-16, UTF-32 and wide strings, and measures, cuts and checks
 * UTF-8. The converter objects keep an unfinished sequence between calls, so a text may arrive in
 * pieces; decoded code points go one by one through a callback to the append helpers. The
 * whole-text functions feed a converter once, then ask dirty() whether the input ended inside a
 * sequence, and add a replacement character if it did. Malformed input to the conversions is thus
 * marked in the result, while the checking functions report it by their return value.
 */
#include "quorix/utf_convert.hpp"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "quorix/u8string.hpp"

namespace quorix {

// Writes a single byte, so a character beyond ASCII takes several calls.
std::ostream& operator<<(std::ostream& out, char8_t c) { return out.put(as_char(c)); }

// Compares bytes without normalizing: an accented letter stored as one code point differs from the
// same letter stored as base plus combining accent.
bool operator==(std::u8string const& a, std::u8string const& b)
{
  return a.size() == b.size() && std::u8string_view(a).compare(b) == 0;
}

bool operator!=(std::u8string const& a, std::u8string const& b) { return !(a == b); }

namespace utf_convert {
namespace {

using namespace utf8_rules;

// Where the run of ASCII at the start of the text ends, found eight bytes at
// a time: most of what the program reads is ASCII.
std::size_t ascii_prefix(std::u8string_view text)
{
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the text may start at any alignment.
    std::memcpy(&word, text.data() + i, sizeof word);
    // The mask picks the top bit of each byte, which ASCII leaves clear. The byte order of the
    // word does not matter, as the loop below finds the exact position.
    if (word & 0x8080808080808080u) break;
  }
  while (i < text.size() && is_ascii(text[i])) ++i;
  return i;
}

// Surrogates and values above U+10FFFF fall through to the last branch and become U+FFFD, so the
// output stays well-formed. Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::u8string& out, char32_t c)
{
  if (c < 0x80) {
    out += static_cast<char8_t>(c);
  } else if (c < 0x800) {
    out += static_cast<char8_t>(0xC0 | (c >> 6));
    out += static_cast<char8_t>(0x80 | (c & 0x3F));
  } else if (c <= 0xFFFF && !is_surrogate(c)) {
    out += static_cast<char8_t>(0xE0 | (c >> 12));
    out += static_cast<char8_t>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char8_t>(0x80 | (c & 0x3F));
  } else if (c >= 0x10000 && c <= 0x10FFFF) {
    out += static_cast<char8_t>(0xF0 | (c >> 18));
    out += static_cast<char8_t>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char8_t>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char8_t>(0x80 | (c & 0x3F));
  } else {
    out += u8"\uFFFD";
  }
}

std::string hex_of(char32_t c)
{
  std::ostringstream out;
  // C++20 streams refuse char32_t, hence the cast to a plain number.
  out << std::hex << static_cast<std::uint32_t>(c);
  return out.str();
}

// Units of one decoded code point; the decoder never yields a surrogate or a
// value above U+10FFFF, so meeting one means this file is wrong.
void append_utf16(std::u16string& out, char32_t c, bool bmp_only, char const* who)
{
  if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF)) {
    out += static_cast<char16_t>(c);
  } else if (c >= 0x10000 && c <= 0x10FFFF) {
    // With bmp_only each code point yields exactly one unit, so a value that would need a
    // surrogate pair becomes the replacement character.
    if (bmp_only) {
      out += static_cast<char16_t>(replacement);
    } else {
      // Example: U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D. The low ten
      // bits, 0x200, give DE00; they need no subtraction, because 0x10000 leaves them unchanged.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  } else {
    throw std::runtime_error(std::string("Internal error: ") + who +
                             " received illegal codepoint from utf8_to_utf32_converter: " + hex_of(c));
  }
}

void append_octets(std::string& out, char16_t unit, endianness order)
{
  char const high = static_cast<char>(unit >> 8);
  char const low = static_cast<char>(unit & 0xFF);
  if (order == endianness::big) {
    out += high;
    out += low;
  } else {
    out += low;
    out += high;
  }
}

std::u8string_view as_u8(std::string_view text) { return to_u8string_view(text); }

template <typename Converter>
auto feed_all(Converter& convert, std::u8string_view text)
{
  return convert(text.data(), text.data() + text.size());
}

std::u16string to_utf16(std::u8string_view text, bool bmp_only)
{
  utf8_to_utf16_converter convert(bmp_only);
  auto out = feed_all(convert, text);
  if (convert.dirty()) out += utf16_replacement();
  return out;
}

std::string to_octets(std::u8string_view text, endianness order)
{
  utf8_to_utf16_octets_converter convert(order, true);
  auto out = feed_all(convert, text);
  // Asked only after the whole text is fed: before that, an open sequence could still be
  // completed.
  if (convert.dirty()) {
    // A text that is nothing but an unfinished sequence still gets its mark.
    if (out.empty()) out = utf16_bom(order);
    out += order == endianness::big ? utf16_be_replacement() : utf16_le_replacement();
  }
  return out;
}

}  // namespace

std::u8string utf8_replacement() { return u8"\uFFFD"; }
std::u32string utf32_replacement() { return std::u32string(1, replacement); }
std::u16string utf16_replacement() { return std::u16string(1, static_cast<char16_t>(replacement)); }
// None of the bytes in these marks and replacements is zero, so building the string from a literal
// keeps both.
std::string utf16_be_replacement() { return "\xFF\xFD"; }
std::string utf16_le_replacement() { return "\xFD\xFF"; }
std::u32string c32_bom() { return std::u32string(1, byte_order_mark); }
std::string utf16_be_bom() { return "\xFE\xFF"; }
std::string utf16_le_bom() { return "\xFF\xFE"; }
std::string utf16_bom(endianness order) { return order == endianness::little ? utf16_le_bom() : utf16_be_bom(); }

std::u32string utf8_to_utf32_converter::operator()(char8_t const* begin, char8_t const* end)
{
  std::u32string out;
  out.reserve(static_cast<std::size_t>(end - begin));
  decode(begin, end, [&](char32_t c) { out += c; });
  return out;
}

std::u32string utf8_to_utf32_converter::operator()(char const* begin, char const* end)
{
  return (*this)(as_char8ptr(begin), as_char8ptr(end));
}

std::u16string utf8_to_utf16_converter::operator()(char8_t const* begin, char8_t const* end)
{
  std::u16string out;
  out.reserve(static_cast<std::size_t>(end - begin));
  decoder_.decode(begin, end, [&](char32_t c) { append_utf16(out, c, bmp_only_, "utf8_to_utf16_converter"); });
  return out;
}

std::string utf8_to_utf16_octets_converter::operator()(char8_t const* begin, char8_t const* end)
{
  std::u16string units;
  units.reserve(static_cast<std::size_t>(end - begin));
  // Pairs are allowed here: octet output covers code points above U+FFFF, too.
  decoder_.decode(begin, end, [&](char32_t c) { append_utf16(units, c, false, "utf16_encoder"); });
  std::string out;
  out.reserve(2 * units.size() + 2);
  for (char16_t unit : units) append_octets(out, unit, order_);
  // The mark goes before the first output that is not empty, and put_mark_ is then cleared so that
  // later pieces get none. A text that already begins with U+FEFF has been encoded to the same two
  // bytes and is not marked twice. Empty input stays empty.
  if (put_mark_ && !out.empty()) {
    auto const mark = utf16_bom(order_);
    if (!out.starts_with(mark)) out.insert(0, mark);
    put_mark_ = false;
  }
  return out;
}

std::string utf8_to_utf16_octets_converter::operator()(char const* begin, char const* end)
{
  return (*this)(as_char8ptr(begin), as_char8ptr(end));
}

std::u8string utf16_to_utf8_converter::operator()(char16_t const* begin, char16_t const* end)
{
  std::u8string out;
  out.reserve(static_cast<std::size_t>(end - begin));
  for (auto p = begin; p != end; ++p) {
    char16_t const unit = *p;
    if (unit < 0xD800 || unit > 0xDFFF) {
      // A high surrogate must be followed at once by a low one. Here an ordinary unit came
      // instead, so the lost half is marked and the unit itself is still written.
      if (high_pending_) out += utf8_replacement();
      high_pending_ = false;
      append_utf8(out, unit);
    } else if (unit <= 0xDBFF) {
      // Two high surrogates in a row: the earlier one is marked as lost, and the new one waits for
      // its partner, possibly until the next call.
      if (high_pending_) out += utf8_replacement();
      high_pending_ = true;
      high_ = unit;
    } else if (high_pending_) {
      // Each half carries ten bits. Example: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      append_utf8(out, 0x10000 + ((char32_t{high_} & 0x3FF) << 10) + (unit & 0x3FF));
      high_pending_ = false;
    } else {
      // A low surrogate with no high one before it.
      out += utf8_replacement();
    }
  }
  return out;
}

std::u32string utf8_to_utf32(std::u8string_view text)
{
  utf8_to_utf32_converter convert(true);
  auto out = feed_all(convert, text);
  if (convert.dirty()) out += replacement;
  return out;
}

std::u8string utf32_to_utf8(std::u32string_view text)
{
  std::u8string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::u8string utf32_to_utf8(char32_t code_point)
{
  std::u8string out;
  append_utf8(out, code_point);
  return out;
}

std::u16string utf8_to_utf16(std::u8string_view text) { return to_utf16(text, false); }

std::u16string utf8_to_utf16_bmp(std::u8string_view text) { return to_utf16(text, true); }

std::u8string utf16_to_utf8(std::u16string_view text)
{
  utf16_to_utf8_converter convert;
  auto out = convert(text.data(), text.data() + text.size());
  if (convert.dirty()) out += utf8_replacement();
  return out;
}

std::string utf8_to_utf16be_octets(std::u8string_view text) { return to_octets(text, endianness::big); }
std::string utf8_to_utf16be_octets(std::string_view text) { return to_octets(as_u8(text), endianness::big); }
std::string utf8_to_utf16le_octets(std::u8string_view text) { return to_octets(text, endianness::little); }
std::string utf8_to_utf16le_octets(std::string_view text) { return to_octets(as_u8(text), endianness::little); }

std::wstring utf8_to_wstring(std::u8string_view text)
{
  // The code points are copied one to one, which would cut off those above U+FFFF if wchar_t had
  // 16 bits.
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "a wide character must hold a whole code point");
  auto const code_points = utf8_to_utf32(text);
  return std::wstring(code_points.begin(), code_points.end());
}

std::u8string wstring_to_utf8(std::wstring const& text)
{
  std::u8string out;
  out.reserve(text.size());
  for (wchar_t c : text) append_utf8(out, static_cast<char32_t>(c));
  return out;
}

// Counts the bytes that are not continuations, one per code point in well-formed text; no sequence
// is checked.
long ucs_length(std::u8string_view text)
{
  long count = 0;
  for (char8_t b : text) count += is_continuation(b) ? 0 : 1;
  return count;
}

std::u8string leading_ucs_code_points(std::u8string_view text, int n)
{
  return std::u8string(text.substr(0, static_cast<std::size_t>(char_length_of_leading_ucs_code_points(text, n))));
}

// Returns a length in bytes. Continuation bytes are taken even once n is reached, so the last code
// point is never split. Example: 61 C3 A9 62 with n = 2 counts 61 and C3, takes A9 along and stops
// at 62, giving 3. A text shorter than n is taken whole.
long char_length_of_leading_ucs_code_points(std::u8string_view text, long n)
{
  long counted = 0;
  std::size_t i = 0;
  while (i < text.size() && (is_continuation(text[i]) || counted < n)) {
    if (!is_continuation(text[i])) ++counted;
    ++i;
  }
  return static_cast<long>(i);
}

// Looks only at how lead and continuation bytes follow each other and computes no values, so an
// encoded surrogate such as ED A0 80 passes here but fails is_strict_utf8.
bool is_valid_utf8(std::u8string_view text)
{
  int expected = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (expected == 0) {
      // Skipping is right only between sequences; inside one, an ASCII byte is an error and must
      // be seen below.
      i += ascii_prefix(text.substr(i));
      if (i == text.size()) break;
    }
    char8_t const b = text[i];
    if (is_continuation(b)) {
      if (expected == 0) return false;
      --expected;
    } else {
      if (expected != 0) return false;
      if (!is_ascii(b)) {
        expected = continuations_after(b);
        if (expected == 0) return false;
      }
    }
  }
  return true;
}

bool is_valid_utf8(std::string_view text) { return is_valid_utf8(as_u8(text)); }

// Returns the byte length of the sequence at the start of the text, or 0 when it is empty, cut
// short or malformed.
std::size_t strict_sequence_length(std::u8string_view text)
{
  if (text.empty()) return 0;
  if (is_ascii(text[0])) return 1;
  std::size_t const length = static_cast<std::size_t>(continuations_after(text[0])) + 1;
  if (length == 1 || text.size() < length) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. Example: E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
  char32_t value = text[0] & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (!is_continuation(text[k])) return 0;
    value = (value << 6) | (text[k] & 0x3F);
  }
  // The lower bound refuses a value written in more bytes than it needs.
  if (value < smallest[length] || is_surrogate(value) || value > 0x10FFFF) return 0;
  return length;
}

bool is_strict_utf8(std::u8string_view text)
{
  for (std::size_t i = 0;;) {
    i += ascii_prefix(text.substr(i));
    // Tested before the next sequence is measured, so a length of 0 there means bad input and not
    // the end; otherwise, i moves on in every round.
    if (i == text.size()) return true;
    auto const length = strict_sequence_length(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
}

bool is_in_private_use_area(std::u8string_view text)
{
  for (char32_t c : utf8_to_utf32(text)) {
    // Covers the private use area of the basic plane only; one such code point is enough.
    if (c >= 0xE000 && c <= 0xF8FF) return true;
  }
  return false;
}

// Takes text byte by byte. The bytes of a longer sequence wait in pending_ and join text_ only
// when complete, so text_ never ends in the middle of a character, and count_ grows by one per
// code point.
void utf8_collector::feed(char8_t byte)
{
  if (is_ascii(byte)) {
    if (expected_ != 0) return bad_character();
    text_ += byte;
    ++count_;
  } else if (is_continuation(byte)) {
    if (expected_ == 0) return bad_character();
    pending_ += byte;
    if (--expected_ == 0) {
      text_ += pending_;
      ++count_;
      pending_.clear();
    }
  } else {
    if (expected_ != 0) return bad_character();
    expected_ = continuations_after(byte);
    if (expected_ == 0) return bad_character();
    pending_ = byte;
  }
}

// One replacement, counted as one code point, stands for the held bytes together with the byte
// just fed.
void utf8_collector::bad_character()
{
  text_ += utf8_replacement();
  ++count_;
  pending_.clear();
  expected_ = 0;
}

void utf8_collector::reset()
{
  text_.clear();
  pending_.clear();
  count_ = 0;
  expected_ = 0;
}

std::u8string u8getenv(std::string_view name)
{
  // The view need not end in NUL, which getenv requires, hence the copy. An unset variable and an
  // empty one give the same result.
  char const* value = std::getenv(std::string(name).c_str());
  return value ? std::u8string(as_char8ptr(value)) : std::u8string();
}

std::u8string u8getenv(std::u8string_view name) { return u8getenv(to_string_view(name)); }

}  // namespace utf_convert
}  // namespace quorix
