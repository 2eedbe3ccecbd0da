#include "quorix/money.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

[[noreturn]] void too_large() { throw std::range_error("Money: value too large"); }

std::int64_t checked_hundredths(long long units)
{
  std::int64_t hundredths;
  if (__builtin_mul_overflow(units, 100, &hundredths)) too_large();
  return hundredths;
}

std::int64_t rounded(double hundredths)
{
  // Every double in [-2^63, 2^63) rounds to a value that fits.
  if (!(hundredths >= -0x1p63 && hundredths < 0x1p63)) too_large();
  return std::llround(hundredths);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool all_digits(std::string_view text)
{
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// An amount text taken apart: the digits of the whole units without group
// separators, and the decimals when there are any.
struct Amount_text {
  bool negative = false;
  std::string whole;
  std::optional<std::string_view> decimals;
};

// Digit groups: ([0-9]{1,3}S)?([0-9]{3}S)*[0-9]{3}(D[0-9]{2})?
bool read_grouped(std::string_view body, char separator, char decimal_mark, Amount_text& out)
{
  std::string_view integer = body;
  auto const mark = body.find(decimal_mark);
  if (mark != std::string_view::npos) {
    auto const decimals = body.substr(mark + 1);
    if (decimals.size() != 2 || !all_digits(decimals)) return false;
    out.decimals = decimals;
    integer = body.substr(0, mark);
  }
  out.whole.clear();
  bool first = true;
  for (;;) {
    auto const end = integer.find(separator);
    auto const group = integer.substr(0, end);
    bool const last = end == std::string_view::npos;
    bool const size_ok = group.size() == 3 || (first && !last && !group.empty() && group.size() < 3);
    if (!size_ok || !all_digits(group)) return false;
    out.whole += group;
    if (last) return true;
    integer.remove_prefix(end + 1);
    first = false;
  }
}

// Recognises exactly these forms, each with blanks around and an optional
// sign: whole "[0-9]+", decimal "[0-9]*[.,][0-9]{1,2}", Danish groups
// "1.234.567,89" and English groups "1,234,567.89" (decimals optional, two
// when present). A hand-written matcher: the standard library's recursive
// regular expressions overflow the stack on long texts.
std::optional<Amount_text> read_amount_text(std::string_view text)
{
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  Amount_text out;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    out.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (all_digits(text)) {
    out.whole = text;
    return out;
  }
  if (auto const mark = text.find_first_of(".,"); mark != std::string_view::npos) {
    auto const decimals = text.substr(mark + 1);
    if (all_digits(text.substr(0, mark)) && !decimals.empty() && decimals.size() <= 2 && all_digits(decimals)) {
      out.whole = text.substr(0, mark);
      out.decimals = decimals;
      return out;
    }
  }
  if (read_grouped(text, '.', ',', out) || read_grouped(text, ',', '.', out)) return out;
  return std::nullopt;
}

// Exact, with no double between text and hundredths: every amount whose
// hundredths fit in 64 bits reads, whatever its form, so that what the
// program writes it also reads. The range is symmetric, so that negating an
// amount read never overflows.
std::int64_t to_hundredths(Amount_text const& text)
{
  std::uint64_t magnitude = 0;
  auto const append = [&magnitude](char digit) {
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<unsigned>(digit - '0'), &magnitude))
      too_large();
  };
  for (char c : text.whole) append(c);
  std::string_view const decimals = text.decimals.value_or("");
  append(decimals.size() > 0 ? decimals[0] : '0');
  append(decimals.size() > 1 ? decimals[1] : '0');
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) too_large();
  auto const amount = static_cast<std::int64_t>(magnitude);
  return text.negative ? -amount : amount;
}

// The form to_string() writes, "-1.234.567,89", and its kin without full
// stops: a sign, digits in groups of three after a first of one to three,
// a comma and two decimals. Read at once, for it is what every file holds;
// nothing for any other text, which the general reading takes.
std::optional<std::int64_t> read_written_form(std::string_view text)
{
  bool const negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // Eighteen digits cannot overflow; longer amounts take the general reading.
  if (text.size() < 4 || text.size() > 24 || text[text.size() - 3] != ',') return std::nullopt;
  if (std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) > 18) return std::nullopt;
  auto const whole = text.substr(0, text.size() - 3);
  bool const grouped = whole.find('.') != std::string_view::npos;
  std::int64_t amount = 0;
  std::size_t digits_in_group = 0;
  bool first_group = true;
  for (char const c : whole) {
    if (c == '.') {
      if (digits_in_group == 0 || digits_in_group > 3 || (!first_group && digits_in_group != 3)) return std::nullopt;
      digits_in_group = 0;
      first_group = false;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    ++digits_in_group;
    amount = amount * 10 + (c - '0');
  }
  if (digits_in_group == 0 || (grouped && digits_in_group != 3)) return std::nullopt;
  for (char const c : text.substr(text.size() - 2)) {
    if (c < '0' || c > '9') return std::nullopt;
    amount = amount * 10 + (c - '0');
  }
  return negative ? -amount : amount;
}

}  // namespace

Money::Money(int units) : Money(static_cast<long long>(units)) {}

Money::Money(long units) : Money(static_cast<long long>(units)) {}

Money::Money(long long units) : amount_(checked_hundredths(units)), valid_(true) { check_invariant(); }

Money::Money(double units)
{
  if (units > 1e13) too_large();
  if (!std::isfinite(units)) too_large();
  amount_ = rounded(units * 100);
  valid_ = true;
  check_invariant();
}

Money::Money(std::string_view text)
{
  if (text.empty()) return;
  if (auto const written = read_written_form(text)) {
    amount_ = *written;
    valid_ = true;
    return;
  }
  auto const parsed = read_amount_text(text);
  if (!parsed) throw std::invalid_argument("\"" + std::string(text) + "\" er ikke et gyldigt beløb");
  amount_ = to_hundredths(*parsed);
  valid_ = true;
  check_invariant();
}

Money::Money(std::u8string_view text) : Money(to_string_view(text)) {}

void Money::check_invariant() const { oops::consistency_check(valid_ || amount_ == 0, "invariant", "valid || amount == 0"); }

// The compound operators work on a copy of the amount, so that one that
// throws leaves the amount as it was.
Money& Money::operator+=(Money other)
{
  std::int64_t sum;
  if (__builtin_add_overflow(amount_, other.amount_, &sum)) too_large();
  amount_ = sum;
  valid_ = valid_ || other.valid_;
  check_invariant();
  return *this;
}

Money& Money::operator-=(Money other)
{
  std::int64_t difference;
  if (__builtin_sub_overflow(amount_, other.amount_, &difference)) too_large();
  amount_ = difference;
  valid_ = valid_ || other.valid_;
  check_invariant();
  return *this;
}

Money Money::operator-() const
{
  Money result = *this;
  if (__builtin_sub_overflow(std::int64_t{0}, amount_, &result.amount_)) too_large();
  result.check_invariant();
  return result;
}

Money Money::abs() const
{
  Money result = amount_ < 0 ? -*this : *this;
  result.check_invariant();
  return result;
}

Money& Money::operator*=(double factor)
{
  amount_ = rounded(static_cast<double>(amount_) * factor);
  check_invariant();
  return *this;
}

Money& Money::operator/=(double factor)
{
  amount_ = rounded(static_cast<double>(amount_) / factor);
  check_invariant();
  return *this;
}

Money Money::round() const
{
  std::int64_t units = amount_ / 100;
  int const rest = fraction();
  if (rest >= 50) ++units;
  if (rest <= -50) --units;
  return Money(static_cast<long long>(units));
}

std::strong_ordering Money::operator<=>(Money const& other) const
{
  if (valid_ != other.valid_) return valid_ ? std::strong_ordering::greater : std::strong_ordering::less;
  return amount_ <=> other.amount_;
}

std::string Money::to_string(bool with_sign) const
{
  char text[text_room];
  return std::string(text, write_to(text, with_sign));
}

char* Money::write_to(char* out, bool with_sign) const
{
  if (!valid_) return out;
  std::uint64_t const magnitude = amount_ < 0 ? 0 - static_cast<std::uint64_t>(amount_) : amount_;
  // Room in front for padding to at least three digits: 5 øre is "005".
  char buffer[24];
  char const* const end = std::to_chars(buffer + 2, std::end(buffer), magnitude).ptr;
  char* first = buffer + 2;
  while (end - first < 3) *--first = '0';
  auto const whole_digits = static_cast<std::size_t>(end - first) - 2;
  if (amount_ < 0 && with_sign) *out++ = '-';
  // The digits left before the next "."; the first group may be short.
  std::size_t group = whole_digits % 3 == 0 ? 3 : whole_digits % 3;
  for (std::size_t i = 0; i < whole_digits; ++i, --group) {
    if (group == 0) {
      *out++ = '.';
      group = 3;
    }
    *out++ = first[i];
  }
  *out++ = ',';
  *out++ = first[whole_digits];
  *out++ = first[whole_digits + 1];
  return out;
}

std::string Money::to_DK_string() const
{
  if (amount_ > 0) return "D " + to_string_unsigned();
  if (amount_ < 0) return "K " + to_string_unsigned();
  return to_string_unsigned();
}

std::u8string Money::to_u8string(bool with_sign) const
{
  char text[text_room];
  char const* const end = write_to(text, with_sign);
  return {reinterpret_cast<char8_t const*>(text), static_cast<std::size_t>(end - text)};
}
std::u8string Money::to_u8string_unsigned() const { return to_u8string(false); }
std::u8string Money::to_DK_u8string() const { return string_to_u8string(to_DK_string()); }

std::ostream& operator<<(std::ostream& out, Money const& money) { return out << money.to_string(true); }

}  // namespace quorix
