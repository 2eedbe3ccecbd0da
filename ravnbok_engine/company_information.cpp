/*
 * Gives the text map typed access to the payment term and sends its streaming to key_value.
 * Reading is lenient and writing strict, so a bad stored value never stops an invoice.
 */
#include "ravnbok_engine/company_information.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/key_value.hpp"

namespace quorix {

Payment_term_days Company_information::get_respite_days() const
{
  Payment_term_days const days(key_value::get(*this, respite_days_key));
  // A stored "400" reads as 14, as does a missing key.
  return days.is_valid() ? days : Payment_term_days(14);
}

void Company_information::set_respite_days(std::u8string const& text)
{
  // Parsed before the map is touched; the parsed number is stored, not the typed text.
  Payment_term_days const days(text);
  if (!days.is_valid())
    throw std::runtime_error(composer() << "\"" << text << "\" er ikke en gyldig værdi for betalingsfrist");
  (*this)[respite_days_key] = days.to_u8string();
}

std::ostream& operator<<(std::ostream& out, Company_information const& information)
{
  return key_value::operator<<(out, static_cast<std::map<std::u8string, std::u8string> const&>(information));
}

std::istream& operator>>(std::istream& in, Company_information& information)
{
  return key_value::operator>>(in, static_cast<std::map<std::u8string, std::u8string>&>(information));
}

}  // namespace quorix
