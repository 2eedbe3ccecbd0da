/*
 * Reads, writes, edits and searches a chart of accounts held in two maps: account_descriptions by
 * number and name_index from a normalized name or shortcut to its number. Rows from a file pass
 * through add_account one by one, so they meet the same rules as an account added by hand. Adding
 * and updating first check names against the index and against each other, and only then change
 * the two maps, which must stay in step. Text accounts are kept in the first map but have no names
 * in the second. Lookups by text end in a lookup by number.
 */
#include "ravnbok_engine/layout.hpp"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/normalize.hpp"
#include "quorix/oops.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/internal/plain_input_file.hpp"
#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

namespace {

// The index is stored and searched by this form, so " Bank " and "bank" are one name. A key made
// any other way would miss its entry.
std::u8string key_of(std::u8string const& text) { return normalize::trimmed_lowercase(text); }

[[noreturn]] void refuse_name(std::u8string const& text, Account_number owner)
{
  throw std::runtime_error(composer() << "Navnet \"" << text << "\" er allerede brugt til konto " << owner);
}

}  // namespace

// Numbers may not fall from one row to the next. A repeated number, say 1000 after 1000, passes
// that test but is then refused by add_account as a duplicate.
Layout::Layout(std::istream& in)
{
  csv::Reader reader(in, true, csv::auto_traits());
  int line = 1;
  Account_number previous;
  std::vector<std::u8string> row;
  while (reader.get(row)) {
    ++line;
    if (csv::is_all_blanks(row)) continue;
    try {
      Account_description const account(row);
      if (account.get_account_number() < previous) throw std::runtime_error("kontonummer er ude af sekvens");
      add_account(account);
      previous = account.get_account_number();
    } catch (std::exception const& e) {
      throw std::runtime_error(composer() << "Fejl ved behandling af linie " << line << " af kontoplan: " << e.what());
    }
  }
  // The loop ends in the same way at the end of the input and on a read error; without this test a
  // chart cut short would pass as complete.
  if (reader.bad()) throw std::runtime_error("Fejl ved læsning af kontoplan");
}

Layout::Layout(std::filesystem::path const& file)
    : Layout(internal::read_plain_file<Layout>(file, "Fejl ved læsning af fil med kontoplan, "))
{
}

// The map yields accounts in rising number order, which is the order the reading constructor
// demands.
std::ostream& operator<<(std::ostream& out, Layout const& layout)
{
  csv::Writer writer(out, Account_description::header(), csv::danish_traits());
  if (!writer) throw std::runtime_error("Fejl under skrivning af kontoplan");
  for (auto const& [number, account] : layout.cget_account_descriptions()) {
    writer.put(account.record());
    if (!writer) throw std::runtime_error("Fejl ved skrivning af kontoplan");
  }
  return out;
}

void Layout::add_account(Account_description const& new_account)
{
  oops::precondition(new_account.is_valid(), "add_account", "new_account.is_valid()");
  auto const number = new_account.get_account_number();
  if (account_descriptions.contains(number))
    throw std::runtime_error(composer() << "Konto " << number << " findes allerede i kontoplanen");

  if (!new_account.is_text_account()) {
    must_not_exist(new_account.get_account_name());
    // This looks only in the index, where none of the new account's names are yet, so a shortcut
    // equal to the account's own name is left for must_not_repeat to find.
    must_not_exist(new_account.get_shortcuts());
    must_not_repeat(new_account);
    add_name(new_account.get_account_name(), number);
    add_names(new_account.get_shortcuts(), number);
  }
  account_descriptions.emplace(number, new_account);
}

// The number identifies the account and must already be in the chart. Every check on names comes
// before the first removal, so a refusal leaves both maps untouched.
void Layout::update_account(Account_description const& updated_account)
{
  oops::precondition(updated_account.is_valid(), "update_account", "updated_account.is_valid()");
  auto const number = updated_account.get_account_number();
  auto const old = account_descriptions.find(number);
  oops::precondition(old != account_descriptions.end(), "update_account", "old != account_descriptions.end()");
  auto const& old_account = old->second;

  if (!updated_account.is_text_account()) {
    auto const& name = updated_account.get_account_name();
    // A text account has no names in the index, so after a change of type
    // the name is new to the index even when its bytes are the same.
    if (old_account.is_text_account())
      must_not_be_different_account(name, number);
    else if (name != old_account.get_account_name())
      must_not_exist(name);
    // The account's old shortcuts are still in the index here, so a match with its own number must
    // be allowed; only another account's name is refused.
    must_not_be_different_account(updated_account.get_shortcuts(), number);
    must_not_repeat(updated_account);
  }

  // Old names go before new ones come in, because add_name refuses a key already present, even one
  // held by this same account.
  if (!old_account.is_text_account()) {
    remove_name(old_account.get_account_name());
    remove_names(old_account.get_shortcuts());
  }
  if (!updated_account.is_text_account()) {
    add_name(updated_account.get_account_name(), number);
    add_names(updated_account.get_shortcuts(), number);
  }
  // Comes last because old_account refers to this entry, and its old names are needed for the
  // removal above.
  old->second = updated_account;
}

// An unknown number is quietly ignored. The names are removed while the entry still exists to
// supply them.
void Layout::delete_account(Account_number number)
{
  auto const account = account_descriptions.find(number);
  if (account == account_descriptions.end()) return;
  if (!account->second.is_text_account()) {
    remove_name(account->second.get_account_name());
    remove_names(account->second.get_shortcuts());
  }
  account_descriptions.erase(account);
}

Account_description Layout::get_account_description(Account_number number) const
{
  auto const account = account_descriptions.find(number);
  return account == account_descriptions.end() ? Account_description() : account->second;
}

// An invoice number or an invalid number gives the default description, without being converted to
// an account number.
Account_description Layout::get_account_description(Account_or_invoice_number number) const
{
  if (!number.is_regular() || !number.is_valid()) return {};
  return get_account_description(static_cast<Account_number>(number));
}

// If account 2000 has the shortcut "1000", the text "1000" finds account 1000 while that exists,
// and account 2000 otherwise. The pointer leads into the map: it stays good when other accounts
// are added or deleted, shows the new content after an update, and dangles once its own account is
// deleted.
Account_description const* Layout::find_account_description(std::u8string const& text) const
{
  // The test for empty is needed because all_of is true for an empty range.
  bool const digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char8_t c) { return c >= u8'0' && c <= u8'9'; });
  if (digits)
    if (auto const account = account_descriptions.find(Account_number(text)); account != account_descriptions.end())
      return &account->second;
  auto number = lookup_name(text);
  if (!number.is_valid()) number = Account_number(text);
  auto const account = account_descriptions.find(number);
  return account == account_descriptions.end() ? nullptr : &account->second;
}

Account_description Layout::get_account_description(std::u8string const& text) const
{
  auto const* account = find_account_description(text);
  return account ? *account : Account_description();
}

Account_description Layout::get_account_description(std::string const& text) const
{
  return get_account_description(string_to_u8string(text));
}

Layout::Account_number Layout::lookup_name(std::u8string const& text) const
{
  auto const entry = name_index.find(key_of(text));
  return entry == name_index.end() ? Account_number() : entry->second;
}

Account_or_invoice_number Layout::get_account_or_invoice_number(std::u8string const& text, bool invoices_allowed) const
{
  // When invoices are allowed, the prefix decides before names are tried, so an account name with
  // that prefix is not found this way.
  if (invoices_allowed && has_invoice_number_prefix(text)) return Invoice_number(text);
  return get_account_description(text).get_account_number();
}

// Relies on the default number sorting before the real ones, since the search starts strictly
// after it.
Layout::Account_number Layout::first_proper_account() const { return next_proper_account(Account_number()); }

Layout::Account_number Layout::last_proper_account() const
{
  for (auto account = account_descriptions.rbegin(); account != account_descriptions.rend(); ++account)
    if (account->second.is_proper_account()) return account->first;
  return {};
}

// The number itself is passed over and need not exist. With proper accounts 1000, 2000 and 3000,
// both 1000 and 1500 give 2000, and 3000 gives the invalid number.
Layout::Account_number Layout::next_proper_account(Account_number number) const
{
  for (auto account = account_descriptions.upper_bound(number); account != account_descriptions.end(); ++account)
    if (account->second.is_proper_account()) return account->first;
  return {};
}

Layout::Account_number Layout::previous_proper_account(Account_number number) const
{
  // A reverse iterator points at the element before its base, so the search starts with the last
  // account below the number: with accounts 1000 and 2000, 2000 gives 1000 and 2500 gives 2000.
  for (auto account = std::make_reverse_iterator(account_descriptions.lower_bound(number));
       account != account_descriptions.rend(); ++account)
    if (account->second.is_proper_account()) return account->first;
  return {};
}

// Unlike previous_proper_account, this also stops at accounts that are not proper. In an empty
// chart begin and end are equal, so the result is the invalid number.
Layout::Account_number Layout::previous_account_number(Account_number number) const
{
  auto const account = account_descriptions.lower_bound(number);
  return account == account_descriptions.begin() ? Account_number() : std::prev(account)->first;
}

std::string Layout::layout_sanity_check() const
{
  composer warnings;

  Account_description const* last_proper = nullptr;
  bool balance_sheet_seen = false;
  // Looks for an operating account numbered after a balance sheet account, such as 6000 after
  // 5000, and reports only the first.
  for (auto const& [number, account] : account_descriptions) {
    if (balance_sheet_seen && account.is_operating_account()) {
      warnings << "Der er muligvis et problem i kontoplanen:\n"
               << "Statuskonto \"" << last_proper->get_friendly_display_string() << "\"\n"
               << "efterfølges af en driftkonto \"" << account.get_friendly_display_string() << "\"\n"
               << "Dette kan give problemer ved afslutning af regnskabet!\n";
      break;
    }
    if (account.is_balance_sheet_account()) balance_sheet_seen = true;
    if (account.is_proper_account()) last_proper = &account;
  }

  for (auto const& [number, account] : account_descriptions) {
    for (auto const& shortcut : account.get_shortcuts()) {
      if (shortcut.find(u8';') == std::u8string::npos) continue;
      // Each warning ends its own last line, so this adds a blank line between two of them.
      if (!warnings.empty()) warnings << "\n";
      warnings << "Konto " << account.get_friendly_display_string() << " har en genvej, der indeholder et semikolon.\n"
               << "Dette giver lidt problemer, fordi semikolon nu bruges til at adskille\n"
               << "multiple genveje fra hinanden.\n"
               << "Du er nok nødt til at ændre genvejen for konto " << number << " - beklager\n";
    }
  }
  return warnings.to_string();
}

void Layout::must_not_exist(std::u8string const& text) const
{
  if (text.empty()) return;
  if (auto const entry = name_index.find(key_of(text)); entry != name_index.end()) refuse_name(text, entry->second);
}

void Layout::must_not_exist(std::vector<std::u8string> const& texts) const
{
  for (auto const& text : texts) must_not_exist(text);
}

// For names that account may already own: a key held by the given number passes, one held by
// another is refused.
void Layout::must_not_be_different_account(std::u8string const& text, Account_number number) const
{
  if (text.empty()) return;
  if (auto const entry = name_index.find(key_of(text)); entry != name_index.end() && entry->second != number)
    refuse_name(text, entry->second);
}

void Layout::must_not_be_different_account(std::vector<std::u8string> const& texts, Account_number number) const
{
  for (auto const& text : texts) must_not_be_different_account(text, number);
}

// The check on the name comes before emplace because emplace would silently keep the old owner of
// a key already there.
void Layout::add_name(std::u8string const& text, Account_number number)
{
  if (!number.is_valid()) throw std::runtime_error("Intern fejl: ugyldigt kontonummer");
  must_not_exist(text);
  // A blank name or shortcut is no name: it would claim the empty key for
  // whichever account came last.
  if (auto key = key_of(text); !key.empty()) name_index.emplace(std::move(key), number);
}

// Names added before a refused one stay in the index, so callers that need all or nothing must
// check the whole list first.
void Layout::add_names(std::vector<std::u8string> const& texts, Account_number number)
{
  for (auto const& text : texts) add_name(text, number);
}

// Erases the key whichever account holds it, so pass only names that belong to the account being
// changed.
void Layout::remove_name(std::u8string const& text)
{
  if (auto const key = key_of(text); !key.empty()) name_index.erase(key);
}

void Layout::remove_names(std::vector<std::u8string> const& texts)
{
  for (auto const& text : texts) remove_name(text);
}

// Compares keys, not spelling: the name "Kasse" with the shortcut " kasse " is refused, and the
// message gives the account's own number.
void Layout::must_not_repeat(Account_description const& account)
{
  // An empty name puts an empty key here, which matches nothing because blank shortcuts are
  // skipped below.
  std::vector<std::u8string> keys{key_of(account.get_account_name())};
  for (auto const& shortcut : account.get_shortcuts()) {
    auto key = key_of(shortcut);
    if (key.empty()) continue;
    for (auto const& earlier : keys)
      if (key == earlier) refuse_name(shortcut, account.get_account_number());
    keys.push_back(std::move(key));
  }
}

}  // namespace quorix
