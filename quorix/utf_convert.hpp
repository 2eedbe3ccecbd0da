// Conversions between UTF-8 (the program's text), UTF-32, UTF-16 (units, or
// bytes in either order with a byte-order mark) and wide strings, and
// measuring of UTF-8 by code points. Nothing here fails on bad input: each
// malformed piece becomes U+FFFD. Cleaning text for storage is sanitize's job.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quorix {

inline char as_char(char8_t c) { return static_cast<char>(c); }

// The standard library deletes stream output of a char8_t; ours writes the byte.
std::ostream& operator<<(std::ostream& out, char8_t c);

// Byte for byte, like the standard one; declared here so that the program's
// own comparisons of UTF-8 texts are plainly byte comparisons.
bool operator==(std::u8string const& a, std::u8string const& b);
bool operator!=(std::u8string const& a, std::u8string const& b);

namespace utf_convert {

enum class endianness { big, little };

std::u8string utf8_replacement();
std::u32string utf32_replacement();
std::u16string utf16_replacement();
std::string utf16_be_replacement();
std::string utf16_le_replacement();
std::u32string c32_bom();
std::string utf16_be_bom();
std::string utf16_le_bom();
std::string utf16_bom(endianness order);

// The rules of UTF-8's bytes, shared by the decoders here and in the source.
namespace utf8_rules {

inline constexpr char32_t replacement = 0xFFFD;
inline constexpr char32_t byte_order_mark = 0xFEFF;
// The least code point a sequence of each length may hold: anything less is
// an overlong form.
inline constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};

constexpr bool is_continuation(char8_t b) { return (b & 0xC0) == 0x80; }
constexpr bool is_ascii(char8_t b) { return b < 0x80; }
constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Continuation bytes that follow a lead byte; 0 for bytes that lead nothing.
constexpr int continuations_after(char8_t lead)
{
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  return 0;
}

}  // namespace utf8_rules

// Decodes UTF-8 piece by piece; a sequence cut by the end of one piece is
// finished by the next.
class utf8_to_utf32_converter {
public:
  explicit utf8_to_utf32_converter(bool drop_mark) : drop_mark_(drop_mark) {}
  std::u32string operator()(char8_t const* begin, char8_t const* end);
  std::u32string operator()(char const* begin, char const* end);
  bool dirty() const { return expected_ != 0; }

  // Hands the piece's code points to f one by one, as operator() returns
  // them, for callers that need no string of them.
  template <typename F>
  void decode(char8_t const* begin, char8_t const* end, F&& f);

private:
  int expected_ = 0;
  int length_ = 0;
  char32_t value_ = 0;
  bool drop_mark_;
};

template <typename F>
void utf8_to_utf32_converter::decode(char8_t const* begin, char8_t const* end, F&& f)
{
  using namespace utf8_rules;
  // Only the text's first code point can be the mark that goes.
  auto const put = [&](char32_t c) {
    if (drop_mark_) {
      drop_mark_ = false;
      if (c == byte_order_mark) return;
    }
    f(c);
  };
  for (auto p = begin; p != end; ++p) {
    char8_t const b = *p;
    if (is_ascii(b)) {
      if (expected_ != 0) {
        put(replacement);
        expected_ = 0;
      }
      put(b);
    } else if (is_continuation(b)) {
      if (expected_ == 0) {
        put(replacement);
        continue;
      }
      value_ = (value_ << 6) | (b & 0x3F);
      if (--expected_ != 0) continue;
      bool const bad = value_ < smallest[length_] || is_surrogate(value_) || value_ > 0x10FFFF;
      put(bad ? replacement : value_);
    } else {
      if (expected_ != 0) {
        put(replacement);
        expected_ = 0;
      }
      int const more = continuations_after(b);
      if (more == 0) {
        put(replacement);
        continue;
      }
      expected_ = more;
      length_ = more + 1;
      value_ = b & (0x7F >> length_);
    }
  }
}

class utf8_to_utf16_converter {
public:
  utf8_to_utf16_converter() : utf8_to_utf16_converter(false) {}
  explicit utf8_to_utf16_converter(bool bmp_only) : bmp_only_(bmp_only) {}
  std::u16string operator()(char8_t const* begin, char8_t const* end);
  bool dirty() const { return decoder_.dirty(); }

private:
  utf8_to_utf32_converter decoder_{true};
  bool bmp_only_;
};

class utf8_to_utf16_octets_converter {
public:
  utf8_to_utf16_octets_converter(endianness order, bool put_mark) : order_(order), put_mark_(put_mark) {}
  std::string operator()(char8_t const* begin, char8_t const* end);
  std::string operator()(char const* begin, char const* end);
  bool dirty() const { return decoder_.dirty(); }

private:
  utf8_to_utf32_converter decoder_{true};
  endianness order_;
  bool put_mark_;
};

class utf16_to_utf8_converter {
public:
  utf16_to_utf8_converter() = default;
  std::u8string operator()(char16_t const* begin, char16_t const* end);
  bool dirty() const { return high_pending_; }

private:
  bool high_pending_ = false;
  char16_t high_ = 0;
};

std::u32string utf8_to_utf32(std::u8string_view text);
std::u8string utf32_to_utf8(std::u32string_view text);
std::u8string utf32_to_utf8(char32_t code_point);
std::u16string utf8_to_utf16(std::u8string_view text);
std::u16string utf8_to_utf16_bmp(std::u8string_view text);
std::u8string utf16_to_utf8(std::u16string_view text);
std::string utf8_to_utf16be_octets(std::u8string_view text);
std::string utf8_to_utf16be_octets(std::string_view text);
std::string utf8_to_utf16le_octets(std::u8string_view text);
std::string utf8_to_utf16le_octets(std::string_view text);
std::wstring utf8_to_wstring(std::u8string_view text);
std::u8string wstring_to_utf8(std::wstring const& text);

long ucs_length(std::u8string_view text);
std::u8string leading_ucs_code_points(std::u8string_view text, int n);
long char_length_of_leading_ucs_code_points(std::u8string_view text, long n);
// Structure only: overlong forms, surrogates and values above U+10FFFF pass,
// and so does a sequence cut by the end of the text.
bool is_valid_utf8(std::string_view text);
bool is_valid_utf8(std::u8string_view text);
// Well-formed UTF-8 in full: no overlong form, surrogate, value above
// U+10FFFF or unfinished tail. Exactly the texts that decoding and encoding
// again give back unchanged, but for a leading U+FEFF, which decoding drops.
bool is_strict_utf8(std::u8string_view text);
// The bytes of the well-formed character at the start of the text in that
// sense; 0 when there is none there.
std::size_t strict_sequence_length(std::u8string_view text);
bool is_in_private_use_area(std::u8string_view text);

// Assembles UTF-8 one byte at a time, keeping only whole characters; a broken
// sequence becomes one U+FFFD and takes the byte that broke it along.
class utf8_collector {
public:
  void feed(char8_t byte);
  std::u8string const& get() const { return text_; }
  bool empty() const { return text_.empty(); }
  bool complete() const { return expected_ == 0; }
  long ucs_length() const { return count_; }
  void reset();

private:
  void bad_character();

  std::u8string text_;
  std::u8string pending_;
  long count_ = 0;
  int expected_ = 0;
};

// The variable's value byte for byte; empty when it is not set.
std::u8string u8getenv(std::u8string_view name);
std::u8string u8getenv(std::string_view name);

constexpr char8_t to_c8(std::uint64_t value) { return static_cast<char8_t>(value & 0xFF); }
constexpr unsigned to_c8_int(char8_t c) { return c; }
constexpr char16_t to_c16(std::uint64_t value) { return static_cast<char16_t>(value & 0xFFFF); }
constexpr unsigned to_c16_int(char16_t c) { return c; }
constexpr char32_t to_c32(std::uint64_t value) { return static_cast<char32_t>(value & 0xFFFFFFFF); }
constexpr std::uint32_t to_c32_int(char32_t c) { return c; }

}  // namespace utf_convert
}  // namespace quorix
