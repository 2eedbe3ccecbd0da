// An amount in kroner and øre: a signed 64-bit count of hundredths, exact
// under addition, or empty (an empty field is not zero). Debit is positive,
// credit negative. Read from Danish and English notations; written Danish.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quorix {

class Money {
public:
  // The empty amount.
  Money() = default;
  // The valid zero.
  static Money nullvalue() { return Money(0); }
  // A valid amount of so many hundredths: what a compact store of amounts
  // gives back.
  static Money of_hundredths(std::int64_t hundredths)
  {
    Money money;
    money.amount_ = hundredths;
    money.valid_ = true;
    return money;
  }

  // Whole units. Hundredths that do not fit in 64 bits throw std::range_error.
  explicit Money(int units);
  explicit Money(long units);
  explicit Money(long long units);
  // Units with decimals, rounded to hundredths with halves away from zero.
  // Above 1e13 units, not finite, or beyond 64 bits of hundredths:
  // std::range_error.
  explicit Money(double units);
  // "1.234,56", "1,234.56", "1234,5", "-.8", "  17 ": one of four forms, else
  // std::invalid_argument; the empty text gives the empty amount. Read
  // exactly; hundredths beyond 64 bits throw std::range_error.
  explicit Money(std::string_view text);
  explicit Money(std::u8string_view text);

  bool is_valid() const { return valid_; }
  bool empty() const { return !valid_; }
  bool is_null() const { return amount_ == 0; }
  bool is_debit() const { return amount_ >= 0; }
  bool is_credit() const { return !is_debit(); }
  // Truncated toward zero; the fraction has the amount's sign.
  std::int64_t whole() const { return amount_ / 100; }
  int fraction() const { return static_cast<int>(amount_ % 100); }
  // The whole amount in hundredths; 0 for the empty amount.
  std::int64_t hundredths() const { return amount_; }

  // An empty operand counts as zero; the result is valid when either is.
  Money& operator+=(Money other);
  Money& operator-=(Money other);
  Money operator-() const;
  Money abs() const;
  // amount × factor and amount / factor rounded to hundredths; the factor
  // must be finite and the divisor not zero.
  Money& operator*=(double factor);
  Money& operator/=(double factor);
  // To whole units, halves away from zero; always valid.
  Money round() const;
  Money& debit(Money other) { return *this += other; }
  Money& credit(Money other) { return *this -= other; }

  // The empty amount differs from zero and orders before every amount.
  bool operator==(Money const& other) const = default;
  std::strong_ordering operator<=>(Money const& other) const;

  // Danish form "-1.234,56"; the flag says whether a negative amount gets
  // its sign. The empty amount gives "".
  std::string to_string(bool with_sign = true) const;
  // The same text put at out, which has room for text_room bytes; returns
  // where it ends.
  static constexpr std::size_t text_room = 32;
  char* write_to(char* out, bool with_sign = true) const;
  std::string to_string_unsigned() const { return to_string(false); }
  // "D 1.234,56" for debit, "K 0,80" for credit, the bare "0,00" for zero.
  std::string to_DK_string() const;
  std::u8string to_u8string(bool with_sign = true) const;
  std::u8string to_u8string_unsigned() const;
  std::u8string to_DK_u8string() const;

private:
  void check_invariant() const;

  std::int64_t amount_ = 0;
  bool valid_ = false;
};

inline Money operator+(Money a, Money b) { return a += b; }
inline Money operator-(Money a, Money b) { return a -= b; }
inline Money operator*(Money a, double factor) { return a *= factor; }
inline Money operator/(Money a, double factor) { return a /= factor; }

std::ostream& operator<<(std::ostream& out, Money const& money);

}  // namespace quorix
