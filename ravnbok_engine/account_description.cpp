/*
 * Turns a row of text fields into a checked account and an account back into such a row. Both full
 * constructors throw when a rule is broken, so a refused account never comes to exist as an
 * object. Reading, header() and record() share one column order, which lets a written row be read
 * back by the constructor that takes fields. The shortcuts are one list in memory but two columns
 * in the row: the first on its own, the rest joined by semicolons.
 */
#include "ravnbok_engine/account_description.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/normalize.hpp"
#include "quorix/splitter.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix {

namespace {

// The values are positions in the row, counted from 0. header() and record() list their entries by
// hand in this same order, so a column added or moved here must be moved there too.
enum Column : long {
  number_column,
  name_column,
  type_column,
  shortcut_column,
  vat_code_column,
  sum_from_column,
  display_balance_column,
  erst_column,
  additional_shortcuts_column,
};

[[noreturn]] void refuse(char const* message) { throw std::runtime_error(message); }

// Semicolons go between the pieces only: "k", "b" and "m" give "k;b;m", and an empty range gives
// empty text.
std::u8string joined(std::vector<std::u8string>::const_iterator first, std::vector<std::u8string>::const_iterator last)
{
  std::u8string text;
  for (auto it = first; it != last; ++it) {
    if (it != first) text += u8';';
    text += *it;
  }
  return text;
}

}  // namespace

Account_description::Account_description(std::vector<std::u8string> const& fields)
{
  auto const field = [&fields](Column column) { return csv::get_field(fields, column); };

  account_number = decode_account_number(field(number_column));
  account_name = field(name_column);
  account_type = decode_account_type(field(type_column));
  vat_code = field(vat_code_column);
  // Any text at all in this column means yes; record() writes "x".
  display_balance_in_daybook = !field(display_balance_column).empty();
  erst_account_number = decode_erst_account_number(field(erst_column));

  if (account_name.empty()) refuse("Kontonavn mangler");

  // The main shortcut must go in first, because first_shortcut() takes the front of the list. When
  // this column is empty, the first additional shortcut takes that place and record() writes it as
  // the main one.
  if (auto const main = field(shortcut_column); !main.empty()) shortcuts.push_back(main);
  // An empty piece ends the list: what follows it was never meant as shortcuts.
  Splitter additional(normalize::remove_all_whitespace(field(additional_shortcuts_column)));
  // With "k; b;;m" the list gains "k" and "b", and "m" is dropped.
  for (auto piece = additional.eat_field(u8';'); !piece.empty(); piece = additional.eat_field(u8';'))
    shortcuts.push_back(piece);

  // Tested once both columns are read, so a shortcut given only among the additional ones counts
  // too.
  if (!shortcuts.empty() && !is_proper_account() && !is_sum_account())
    refuse("Genvej kan ikke angives for Tekst konti");
  if (!vat_code.empty() && !is_operating_account())
    refuse("Momskode kan kun angives for indtægts- og omkostningskonti");
  if (erst_account_number.is_valid() && !is_proper_account())
    refuse("ERST kontonummer kan kun angives for regulære konti (ikke sum/tekst konti)");

  // The sum-from column is read for sum accounts only; in other rows its content is ignored.
  // Account 1999 may sum from 1000, but not from 1999 itself or anything higher.
  if (is_sum_account()) {
    sum_from = Account_number(field(sum_from_column));
    if (!sum_from.is_valid()) refuse("Ugyldigt eller manglende sum-fra felt for sumkonto");
    if (sum_from >= account_number) refuse("Sum-fra er ikke lavere end kontonummeret for Sumkontoen");
  }
  // Unlike the rules above, this one refuses nothing: the mark is quietly cleared. The constructor
  // below does the same in its initializer list.
  if (!is_proper_account()) display_balance_in_daybook = false;
}

Account_description::Account_description(Account_number account_number, std::u8string const& account_name,
                                         Account_type account_type, std::vector<std::u8string> const& shortcuts,
                                         std::u8string const& vat_code, Account_number sum_from,
                                         bool display_balance_in_daybook, ERST_number erst_account_number)
    : account_number(account_number),
      account_name(account_name),
      account_type(account_type),
      shortcuts(shortcuts),
      vat_code(vat_code),
      sum_from(sum_from),
      display_balance_in_daybook(display_balance_in_daybook && quorix::is_proper_account(account_type)),
      erst_account_number(erst_account_number)
{
  if (!account_number.is_valid()) refuse("Ugyldigt kontonummer");
  if (account_name.empty()) refuse("Kontonavn mangler");
  if (!shortcuts.empty() && !is_proper_account() && !is_sum_account())
    refuse("Genvej kan ikke angives for Tekst konti");
  if (sum_from.is_valid() && !is_sum_account()) refuse("Sum-fra kan kun angives for sumkonti");
  if (!sum_from.is_valid() && is_sum_account()) refuse("Sumkonto mangler sum-fra kontonummer");
  // This comparison runs for accounts of other types as well, so it relies on a missing sum_from
  // ordering below a valid account number.
  if (sum_from >= account_number) refuse("Sum-fra er ikke lavere end kontonummeret for Sumkontoen");
}

Account_description::Account_description(Account_number account_number, std::u8string const& account_name,
                                         Account_type account_type, std::u8string const& shortcut,
                                         std::u8string const& vat_code, Account_number sum_from,
                                         bool display_balance_in_daybook, ERST_number erst_account_number)
    : Account_description(account_number, account_name, account_type, std::vector<std::u8string>{shortcut}, vat_code,
                          sum_from, display_balance_in_daybook, erst_account_number)
{
}

std::u8string Account_description::all_shortcuts_in_one_string() const
{
  return joined(shortcuts.begin(), shortcuts.end());
}

std::u8string Account_description::first_shortcut() const { return shortcuts.empty() ? u8"" : shortcuts.front(); }

std::u8string Account_description::additional_shortcuts() const
{
  // Without this test an empty list would have its begin() moved past its end.
  if (shortcuts.size() < 2) return {};
  return joined(shortcuts.begin() + 1, shortcuts.end());
}

std::u8string Account_description::get_friendly_display_string() const
{
  if (!is_valid()) return {};
  return composer() << account_number << ", " << account_name;
}

std::vector<std::u8string> Account_description::header()
{
  return {u8"Kontonummer",
          u8"Tekst",
          u8"Kontotype",
          u8"Genvej",
          u8"Momskode",
          u8"Sum fra",
          u8"Saldo i kladdevindue",
          u8"ERST kontonummer",
          u8"Yderligere genveje"};
}

// The shortcuts "k", "b" and "m" are written as "k" in the shortcut column and "b;m" in the last
// one, from which reading restores the same order.
std::vector<std::u8string> Account_description::record() const
{
  return {
      account_number.to_u8string(),
      account_name,
      to_u8string(account_type, false),
      first_shortcut(),
      vat_code,
      is_sum_account() ? sum_from.to_u8string() : std::u8string(),
      display_balance_in_daybook ? u8"x" : u8"",
      erst_account_number.to_u8string(),
      additional_shortcuts(),
  };
}

}  // namespace quorix
