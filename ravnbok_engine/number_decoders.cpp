/*
 * Turns text into account, invoice and ERST numbers and refuses what the number types would only
 * mark as invalid. Each UTF-8 overload converts its text and hands it to the plain string
 * overload, which builds the number and passes it through one shared check.
 */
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

Account_number decode_account_number(std::string const& text)
{
  return valid_or_throw(Account_number(text), text, "kontonummer");
}

Account_number decode_account_number(std::u8string const& text)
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

ERST_number decode_erst_account_number(std::string const& text)
{
  // Must come before the check, so that empty text gives a default number and never reaches the
  // throw.
  if (text.empty()) return {};
  return valid_or_throw(ERST_number(text), text, "ERST-kontonummer");
}

ERST_number decode_erst_account_number(std::u8string const& text)
{
  return decode_erst_account_number(u8string_to_string(text));
}

}  // namespace quorix
