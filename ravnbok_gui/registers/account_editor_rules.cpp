/*
 * Converts between an account and the form's texts in both directions. Both ask the same questions
 * about the type, so a field that account_form_setup locks for a type is one that
 * account_from_form refuses to see filled for it. The second check is needed because the locks
 * follow the type the form opened with, while the user may since have chosen another.
 */
#include "ravnbok_gui/registers/account_editor_rules.hpp"

#include <vector>

#include "quorix/composer.hpp"
#include "quorix/normalize.hpp"
#include "quorix/splitter.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix {
namespace {

// The chart lets every line but a text line carry shortcuts; the editor
// follows it, so that a sum account keeps the shortcuts it has.
bool takes_shortcuts(Account_type type) { return !is_text_account(type); }

// Marked noreturn so that a function such as account_number_of may end in a refusal without a
// return value.
[[noreturn]] void refuse(std::string const& message, Account_field field) { throw Account_form_error(message, field); }

// Turns the decoder's error into one that names the field, with the label in front, as in "Sumfra:
// " followed by the decoder's text.
Account_number account_number_of(std::u8string const& text, char const* label, Account_field field)
{
  try {
    return decode_account_number(text);
  } catch (std::runtime_error const& e) {
    refuse(composer() << label << e.what(), field);
  }
}

// The whole text, blanks around it aside, as a number 1..9999; invalid for
// anything else, "12a" included.
ERST_number whole_erst_number(std::u8string const& text)
{
  auto const first = text.find_first_not_of(u8' ');
  if (first == std::u8string::npos) return {};
  // For " 1010 " the first digit is at 1 and the last at 4, so 4 + 1 - 1 = 4 characters are kept.
  // Only spaces are stripped; a tab makes the number invalid.
  auto const digits = text.substr(first, text.find_last_not_of(u8' ') + 1 - first);
  // Four digits cap the value at 9999. "0000" passes this test and is left to ERST_number, so the
  // caller still has to ask is_valid.
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of(u8"0123456789") != std::u8string::npos)
    return {};
  return ERST_number(digits);
}

// Blanks go first, inside a shortcut as well: "a 1; b" gives "a1" and "b".
std::vector<std::u8string> shortcuts_of(std::u8string const& text)
{
  std::vector<std::u8string> shortcuts;
  // An empty piece ends the list, as in the chart file.
  Splitter pieces(normalize::remove_all_whitespace(text));
  for (auto piece = pieces.eat_field(u8';'); !piece.empty(); piece = pieces.eat_field(u8';'))
    shortcuts.push_back(piece);
  return shortcuts;
}

}  // namespace

std::u8string to_nice_string(Account_type type) { return to_u8string(type, true); }

Account_type account_type_from_index(int index)
{
  // The cast below would accept any int, so the range has to be tested before it.
  if (index < 0 || index >= account_type_count) throw std::runtime_error("account_type_from_index: range error");
  return static_cast<Account_type>(index);
}

Account_form_setup account_form_setup(Account_description const& account, bool allow_type_change,
                                      ERST_layout const& erst)
{
  Account_form_setup setup;
  // The default member values of the form and its access are the new account's setup.
  if (!account.is_valid()) return setup;

  auto& form = setup.form;
  auto& access = setup.access;
  auto const type = account.get_account_type();
  form.number = account.get_account_number().to_u8string();
  access.number = false;
  form.name = account.get_account_name();
  form.type_index = static_cast<int>(type);
  // For an account of type 3 only types[3] stays true.
  if (!allow_type_change) {
    access.types.fill(false);
    access.types[static_cast<std::size_t>(form.type_index)] = true;
  }
  access.shortcuts = takes_shortcuts(type);
  // A locked field must stay empty: account_from_form refuses a text there, and the unchanged
  // account could not be saved again.
  if (access.shortcuts) form.shortcuts = account.get_shortcut();
  access.vat_code = is_operating_account(type);
  if (access.vat_code) form.vat_code = account.get_vat_code();
  access.sum_from = is_sum_account(type);
  if (access.sum_from) form.sum_from = account.get_sum_from().to_u8string();
  access.show_balance = is_proper_account(type);
  if (access.show_balance) {
    form.show_balance = account.get_display_balance_in_daybook();
    form.erst_number = account.erst_account_number_mapping().to_u8string();
    form.erst_name = erst.get_account_description(account.erst_account_number_mapping()).get_account_name();
  }
  return setup;
}

Account_description account_from_form(Account_form const& form, ERST_layout const& erst)
{
  auto const number = account_number_of(form.number, "Kontonummer: ", Account_field::number);
  if (form.name.empty()) refuse("Kontonavn mangler", Account_field::name);

  Account_type type{};
  try {
    // Settled before the remaining fields, since each of them is allowed or refused by the type.
    type = account_type_from_index(form.type_index);
  } catch (std::runtime_error const& e) {
    refuse(composer() << "Kontotype: " << e.what(), Account_field::type);
  }

  Account_number sum_from;
  // A sum account must have this number, so an empty text goes to the decoder as well instead of
  // being passed over.
  if (is_sum_account(type))
    sum_from = account_number_of(form.sum_from, "Sumfra: ", Account_field::sum_from);
  else if (!form.sum_from.empty())
    refuse("Sumfra kan kun angives for sumkonti", Account_field::sum_from);

  if (!form.shortcuts.empty() && !takes_shortcuts(type))
    refuse("Genvej kan ikke angives for Tekst konti", Account_field::shortcuts);
  auto const shortcuts = shortcuts_of(form.shortcuts);

  if (!form.vat_code.empty() && !is_operating_account(type))
    refuse("Momskode kan kun angives for driftkonti", Account_field::vat_code);

  if (form.show_balance && !is_proper_account(type))
    refuse("Saldovisning i kassekladde kan kun angives for regulære konti", Account_field::show_balance);

  // Stays invalid when the field is empty, which means an account without a standard-chart number.
  ERST_number erst_number;
  if (!form.erst_number.empty()) {
    if (!is_proper_account(type)) refuse("kan kun angives for regulære konti", Account_field::none);
    erst_number = whole_erst_number(form.erst_number);
    if (!erst_number.is_valid())
      refuse(composer() << "'" << form.erst_number << "' er ikke gyldigt", Account_field::none);
    // Only the check stands inside the try: Account_form_error is a std::runtime_error too, so a
    // refusal thrown in here would be caught and wrapped a second time.
    try {
      erst.check_ERST_mapping(number, type, erst_number);
    } catch (std::runtime_error const& e) {
      refuse(composer() << "ERST kontonummer: " << e.what(), Account_field::erst_number);
    }
  }

  return Account_description(number, form.name, type, shortcuts, form.vat_code, sum_from,
                             form.show_balance && is_proper_account(type), erst_number);
}

}  // namespace quorix
