#include "ravnbok_engine/number_decoders.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"

namespace quorix {

namespace {

template <typename Number>
Number valid_or_throw(Number number, std::string const& text, char const* what)
{
  if (!number.is_valid()) throw std::runtime_error(composer() << '"' << text << "\" er ikke et gyldigt " << what);
  return number;
}

}  // namespace

bounded_int<1, 99999, 0> decode_account_number(std::string const& text)
{
  return valid_or_throw(bounded_int<1, 99999, 0>(text), text, "kontonummer");
}

bounded_int<1, 99999, 0> decode_account_number(std::u8string const& text)
{
  return decode_account_number(u8string_to_string(text));
}

Account_or_invoice_number decode_account_or_invoice_number(std::string const& text)
{
  return valid_or_throw(Account_or_invoice_number(text), text, "konto- eller fakturanummer");
}

Account_or_invoice_number decode_account_or_invoice_number(std::u8string const& text)
{
  return decode_account_or_invoice_number(u8string_to_string(text));
}

bounded_int<1, 9999, 0> decode_erst_account_number(std::string const& text)
{
  if (text.empty()) return {};
  return valid_or_throw(bounded_int<1, 9999, 0>(text), text, "ERST-kontonummer");
}

bounded_int<1, 9999, 0> decode_erst_account_number(std::u8string const& text)
{
  return decode_erst_account_number(u8string_to_string(text));
}

}  // namespace quorix
