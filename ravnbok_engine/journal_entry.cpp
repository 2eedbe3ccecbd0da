/*
 * Turns an entry into texts under column names; the two lists pair by position alone and must keep
 * the same order and length.
 */
#include "ravnbok_engine/journal_entry.hpp"

namespace quorix {

std::vector<std::u8string> Journal_entry::heading()
{
  return {u8"sekvensnummer", u8"tid", u8"bilagsnummer", u8"dato", u8"tekst", u8"konto", u8"beløb"};
}

std::vector<std::u8string> Journal_entry::to_fields() const
{
  return {sequence_number.to_u8string(), timestamp,         transaction_number.to_u8string(), date.iso_u8string(),
          text,                          account.to_u8string(), amount.to_u8string()};
}

}  // namespace quorix
