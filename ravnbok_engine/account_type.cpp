/*
 * Converts account types to and from their chart-file codes, gives their Danish names, and answers
 * which group a type belongs to. One constant table serves both directions: writing indexes it by
 * the type's value, reading searches it by code. The broader group tests are built from the
 * single-type ones, while the sum and debit tests list their types in a switch. Nothing here
 * changes state, so the functions can be called in any order.
 */
#include "ravnbok_engine/account_type.hpp"

#include <array>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/normalize.hpp"

namespace quorix {

namespace {

struct Type_names {
  Account_type type;
  std::u8string_view code;
  std::u8string_view long_name;
};

// In enumerator order, so that a type's value is its index.
constexpr std::array<Type_names, 10> type_names{{
    {Account_type::income, u8"i", u8"Indtægt"},
    {Account_type::expense, u8"o", u8"Omkostning"},
    {Account_type::asset, u8"a", u8"Aktiv"},
    {Account_type::liability, u8"p", u8"Passiv"},
    {Account_type::sum_income, u8"si", u8"Sum indtægter"},
    {Account_type::sum_expense, u8"so", u8"Sum omkostninger"},
    {Account_type::sum_asset, u8"sa", u8"Sum aktiver"},
    {Account_type::sum_liability, u8"sp", u8"Sum passiver"},
    {Account_type::sum_control, u8"sk", u8"Sumkontrol"},
    {Account_type::text, u8"t", u8"Tekst"},
}};

// Position is trusted, not compared with the row's type field: sum_asset has value 6 and gets the
// row "sa". An enumerator inserted without its row in the same place shifts the names after it; a
// value past the table makes at() throw std::out_of_range.
Type_names const& names_of(Account_type type) { return type_names.at(static_cast<std::size_t>(type)); }

}  // namespace

std::u8string to_u8string(Account_type type, bool long_name)
{
  auto const& names = names_of(type);
  return std::u8string(long_name ? names.long_name : names.code);
}

std::string to_string(Account_type type, bool long_name) { return u8string_to_string(to_u8string(type, long_name)); }

// " SU " becomes "su", matches no row, and is read as sum_expense, which to_u8string() writes back
// as "so".
Account_type decode_account_type(std::u8string const& text)
{
  auto const code = normalize::trimmed_lowercase(text);
  for (auto const& names : type_names)
    if (code == names.code) return names.type;
  // Codes of older chart files.
  if (code == u8"u") return Account_type::expense;
  if (code == u8"su") return Account_type::sum_expense;
  // The message quotes the normalized code, not the text as given.
  throw std::runtime_error(composer() << "Ukendt kontotype \"" << code << '"');
}

bool is_income_account(Account_type type) { return type == Account_type::income; }
bool is_expense_account(Account_type type) { return type == Account_type::expense; }
bool is_asset_account(Account_type type) { return type == Account_type::asset; }
bool is_liability_account(Account_type type) { return type == Account_type::liability; }
bool is_sum_income_account(Account_type type) { return type == Account_type::sum_income; }
bool is_operating_account(Account_type type) { return is_income_account(type) || is_expense_account(type); }
bool is_balance_sheet_account(Account_type type) { return is_asset_account(type) || is_liability_account(type); }
bool is_proper_account(Account_type type) { return is_operating_account(type) || is_balance_sheet_account(type); }

bool is_sum_account(Account_type type)
{
  switch (type) {
  case Account_type::sum_income:
  case Account_type::sum_expense:
  case Account_type::sum_asset:
  case Account_type::sum_liability:
  case Account_type::sum_control:
    return true;
  default:
    return false;
  }
}

// False does not imply a credit account: text lines give false too, as would a new enumerator not
// listed here.
bool is_debit_account(Account_type type)
{
  switch (type) {
  case Account_type::expense:
  case Account_type::asset:
  case Account_type::sum_expense:
  case Account_type::sum_asset:
  case Account_type::sum_control:
    return true;
  default:
    return false;
  }
}

bool is_text_account(Account_type type) { return type == Account_type::text; }

}  // namespace quorix
