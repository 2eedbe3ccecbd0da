/*
 * Converts invoice numbers between text and value, dropping the prefix on reading and putting a
 * capital "F" on when writing, so "f117" is read as 117 and written "F117". The std::u8string
 * forms go through the std::string ones, which keeps the rules in one place.
 */
#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

namespace {

// The result points into the caller's text and must not outlive it.
std::string_view without_invoice_prefix(std::string_view text)
{
  return has_invoice_number_prefix(text) ? text.substr(1) : text;
}

}  // namespace

bool has_invoice_number_prefix(std::string_view text)
{
  // The size is tested before text[1] is read.
  return text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') && text[1] >= '0' && text[1] <= '9';
}

bool has_invoice_number_prefix(std::u8string_view text) { return has_invoice_number_prefix(as_string_view(text)); }

Invoice_number::Invoice_number(std::string const& text)
{
  // Without a leading integer the number stays invalid.
  if (auto const v = read_leading_integer(without_invoice_prefix(text))) bounded_int::operator=(*v);
}

Invoice_number::Invoice_number(std::u8string const& text) : Invoice_number(u8string_to_string(text)) {}

std::string Invoice_number::to_string() const
{
  // Built from a char, not "F" + text: g++ 12 warns falsely (-Wrestrict) on the literal.
  return is_valid() ? std::string(1, 'F').append(bounded_int::to_string()) : std::string();
}

std::u8string Invoice_number::to_u8string() const { return string_to_u8string(to_string()); }

std::string to_string(Invoice_number const& n) { return n.to_string(); }

std::u8string to_u8string(Invoice_number const& n) { return n.to_u8string(); }

}  // namespace quorix
