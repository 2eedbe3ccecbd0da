// A real number that is valid when it is zero or more: the zoom factor and
// the quantities of invoice lines. -1.0 marks an absent number. Read with ","
// or "." as decimal mark, written with a Danish decimal comma.
#pragma once

#include <ostream>
#include <string>

namespace quorix {

class non_negative_double {
public:
  non_negative_double() = default;
  // x when it is zero or more, else the fallback's value(): always valid.
  non_negative_double(double x, non_negative_double fallback);
  // The whole cleaned text must be a number zero or more; else the fallback,
  // or the invalid number.
  explicit non_negative_double(std::u8string const& text);
  non_negative_double(std::u8string const& text, non_negative_double fallback);

  bool is_valid() const { return value_ >= 0; }
  double value() const { return is_valid() ? value_ : 0.0; }
  explicit operator double() const { return value(); }

  std::string to_string() const;
  std::u8string to_u8string() const;

  // Default stream formatting (six significant digits) with a decimal comma.
  static std::string blunt_da_format(double x);

private:
  double value_ = -1.0;
};

std::ostream& operator<<(std::ostream& out, non_negative_double const& x);

}  // namespace quorix
