// The journal's packed numbers and dates: words that order as the values
// do, which the journal stores for each entry and the reading of its file
// gives it straight from a row's bytes.
#pragma once

#include <cstdint>

#include "quorix/simple_date.hpp"

namespace quorix::internal {

// Set in a packed voucher or account number that is an invoice number.
inline constexpr std::uint32_t invoice_bit = 0x8000'0000u;

// Year, month and day in bits from 9, 5 and 0, which order as the dates do;
// 0 for the empty date.
inline std::uint32_t packed_date(Simple_date date)
{
  if (date.empty()) return 0;
  return static_cast<std::uint32_t>(date.year()) << 9 | static_cast<std::uint32_t>(date.month()) << 5 |
         static_cast<std::uint32_t>(date.day());
}

}  // namespace quorix::internal
