// How a typed field reads its text as a value, without any widget: whether
// the text is valid and its canonical form, for dates, amounts, voucher and
// invoice numbers and non-negative numbers. A text that does not read, or
// whose reading throws, is invalid and keeps its own form.
#pragma once

#include <exception>
#include <string>

#include "quorix/bounded_int.hpp"
#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

namespace field_rules {

// May throw: the value types' own parsing errors.
template <typename T>
T read(std::u8string const& text)
{
  return T(text);
}

template <>
inline Money read<Money>(std::u8string const& text)
{
  return Money(std::u8string_view(text));
}

inline std::u8string canonical_text(Simple_date const& date) { return date.iso_u8string(); }
inline std::u8string canonical_text(Money const& amount) { return amount.to_u8string(true); }
// Every digit the number needs, with a decimal comma: a form rounded to six
// digits would change the typed number when it is written back.
std::u8string canonical_text(non_negative_double const& number);
template <typename T>
std::u8string canonical_text(T const& value)
{
  return value.to_u8string();
}

}  // namespace field_rules

// The value of the text, or the type's empty or invalid value when it does
// not read.
template <typename T>
T interpret_field_text(std::u8string const& text)
{
  try {
    return field_rules::read<T>(text);
  } catch (std::exception const&) {
    return T();
  }
}

template <typename T>
bool is_valid_field_text(std::u8string const& text)
{
  return interpret_field_text<T>(text).is_valid();
}

template <typename T>
std::u8string canonical_field_text(std::u8string const& text)
{
  try {
    auto const value = field_rules::read<T>(text);
    if (value.is_valid()) return field_rules::canonical_text(value);
  } catch (std::exception const&) {
  }
  return text;
}

}  // namespace quorix
