/*
 * Finds the check digit by taking decimal digits from the right, then appends it as the last digit
 * of a zero-padded number. Both functions need a payload that is not negative.
 */
#include "quorix/luhn.hpp"

#include <iomanip>
#include <limits>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"

namespace quorix {
namespace {

int sum_digits(int digits)
{
  oops::precondition(digits >= 0, "sum_digits", "digits >= 0");
  int sum = 0;
  for (; digits > 0; digits /= 10) sum += digits % 10;
  return sum;
}

}  // namespace

int Luhn(long long payload)
{
  oops::precondition(payload >= 0, "Luhn", "payload >= 0");
  int total = 0;
  bool doubled = true;  // the rightmost digit is doubled
  for (; payload > 0; payload /= 10, doubled = !doubled) {
    int const digit = static_cast<int>(payload % 10);
    // For 18, the 8 doubles to 16 and counts 1 + 6 = 7, the 1 counts as it is: total 8, check
    // digit 2.
    total += doubled ? sum_digits(2 * digit) : digit;
  }
  // The outer remainder turns 10 into 0 when the total is a multiple of ten.
  return (10 - total % 10) % 10;
}

std::u8string fik_id(long long payload)
{
  int const check_digit = Luhn(payload);
  // Beyond this the id itself would overflow.
  oops::precondition(payload <= (std::numeric_limits<long long>::max() - 9) / 10, "fik_id",
                     "payload <= (max - 9) / 10");
  return composer() << std::setfill('0') << std::setw(15) << payload * 10 + check_digit;
}

}  // namespace quorix
