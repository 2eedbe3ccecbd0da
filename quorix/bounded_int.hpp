// An integer with a fixed range and a state for an absent number: account,
// voucher, invoice and sequence numbers, day counts, years. A value out of
// range or a text that is no number gives the invalid state, never an error;
// callers ask is_valid() and report in their own words.
#pragma once

#include <compare>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "quorix/u8string.hpp"

namespace quorix {

// Reads a decimal integer from the start of a text as strtoll does in base 10
// and the C locale: leading white space, one sign, digits up to the first
// other character. Nothing when there is no digit or the number does not fit
// in 64 bits.
std::optional<long long> read_leading_integer(std::string_view text);

// Every instance holds 0 when invalid, so the third argument is always 0.
template <long long MIN, long long MAX, long long DEFAULT = 0>
class bounded_int {
  static_assert(MIN <= MAX);
  static_assert(DEFAULT == 0);

public:
  bounded_int() = default;
  explicit bounded_int(long long v) { assign(v); }
  explicit bounded_int(std::string const& text)
  {
    if (auto const v = read_leading_integer(text)) assign(*v);
  }
  explicit bounded_int(std::u8string const& text)
  {
    if (auto const v = read_leading_integer(as_string_view(text))) assign(*v);
  }
  bounded_int(bounded_int const&) = default;
  bounded_int(bounded_int&&) = default;
  bounded_int& operator=(bounded_int const&) = default;
  bounded_int& operator=(bounded_int&&) = default;
  bounded_int& operator=(long long v)
  {
    assign(v);
    return *this;
  }
  virtual ~bounded_int() = default;

  bool is_valid() const { return valid_; }
  long long get_value() const { return value_; }

  static constexpr long long get_lower_bound() { return MIN; }
  static bounded_int lowest_valid() { return bounded_int(MIN); }
  static bounded_int highest_valid() { return bounded_int(MAX); }

  bounded_int& operator++()
  {
    if (valid_) assign(value_ + 1);
    return *this;
  }
  bounded_int& operator--()
  {
    if (valid_) assign(value_ - 1);
    return *this;
  }
  bounded_int operator+(int n) const
  {
    long long sum = 0;
    if (!valid_ || __builtin_add_overflow(value_, n, &sum)) return bounded_int();
    return bounded_int(sum);
  }

  virtual std::string to_string() const { return valid_ ? std::to_string(value_) : std::string(); }
  virtual std::u8string to_u8string() const { return string_to_u8string(to_string()); }

  // Validity plays no part: two invalid numbers are equal, and an invalid
  // number (0) sorts before every valid one of a range starting at 1.
  friend bool operator==(bounded_int const& a, bounded_int const& b) { return a.value_ == b.value_; }
  friend std::strong_ordering operator<=>(bounded_int const& a, bounded_int const& b) { return a.value_ <=> b.value_; }

  friend std::ostream& operator<<(std::ostream& out, bounded_int const& n) { return out << n.to_string(); }
  friend std::string to_string(bounded_int const& n) { return n.to_string(); }
  friend std::u8string to_u8string(bounded_int const& n) { return n.to_u8string(); }

private:
  void assign(long long v)
  {
    valid_ = MIN <= v && v <= MAX;
    value_ = valid_ ? v : 0;
  }

  long long value_ = 0;
  bool valid_ = false;
};

}  // namespace quorix
