#include "quorix/bounded_int.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace quorix {

namespace {

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<long long> read_leading_integer(std::string_view text)
{
  // Plain digits, as the program's files hold them, are read at once.
  if (!text.empty() && text.size() <= 18) {
    // Summed before the bytes are known to be digits, so in unsigned
    // arithmetic, where other bytes only wrap; eighteen digits always fit.
    std::uint64_t value = 0;
    bool digits = true;
    for (char const c : text) {
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) return static_cast<long long>(value);
  }
  char const* p = text.data();
  char const* const end = p + text.size();
  while (p != end && is_c_space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || *p < '0' || *p > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  if (std::from_chars(p, end, magnitude).ec != std::errc()) return std::nullopt;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  if (!negative) {
    if (magnitude > max) return std::nullopt;
    return static_cast<long long>(magnitude);
  }
  if (magnitude > max + 1) return std::nullopt;
  // -(max + 1) has no positive counterpart: negate in unsigned arithmetic.
  return static_cast<long long>(0 - magnitude);
}

}  // namespace quorix
