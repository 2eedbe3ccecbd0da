// Changes of a book's frame rather than its postings: the chart of accounts,
// the VAT codes, the period, the name, the write protection and the closing,
// and the name proposed for the next period.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/book_change.hpp"
#include "ravnbok_engine/index_change.hpp"
#include "ravnbok_engine/internal/book_edit.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

namespace quorix {

namespace {

// A chart account found by its special shortcut, else by its usual name.
Account_description find_by_either(Layout const& layout, std::u8string const& shortcut, std::u8string const& name)
{
  // The shortcut wins when both would match, so an account renamed by the user is still found. An
  // account that comes back from here is valid; the callers have only its type left to check.
  auto account = layout.get_account_description(shortcut);
  if (!account.is_valid()) account = layout.get_account_description(name);
  if (!account.is_valid())
    throw std::runtime_error(composer() << "Fejl i kontoplan: Konto med navn \"" << shortcut << "\" eller \"" << name
                                        << "\" findes ikke");
  return account;
}

// A letter, digit or underscore of any script: a year glued to one is part of
// a longer word ("abc2024", "Bødker2024") and is left as it is, while a
// dash of any kind between two years separates them.
bool is_word_character(UChar32 c) { return c == '_' || (c >= 0 && u_isalnum(c)); }

// Adds one to a year from 1900 to 2099 and returns other text as it came: "2024" gives "2025",
// while "1850" is outside the range, so the number is invalid and "1850" is returned.
std::u8string next_year_text(std::u8string_view group)
{
  bounded_int<1900, 2099, 0> year{std::u8string(group)};
  if (!year.is_valid()) return std::u8string(group);
  ++year;
  return year.to_u8string();
}

}  // namespace

// Refuses an account whose name or shortcut could be taken for an invoice account, such as "F12".
// A book without debtor accounting has no such accounts, so there the name is free.
void Book::check_account_for_invoice_number_prefix(Account_description const& account) const
{
  if (!debtor_accounting_info.used) return;
  if (has_invoice_number_prefix(account.get_account_name()) || has_invoice_number_prefix(account.get_shortcut()))
    throw std::runtime_error("Kontoen har et navn eller genvej,\nder starter med 'F' efterfulgt af et ciffer.\n"
                             "Dette fungerer ikke sammen med debitorsystemet, da konti\n"
                             "med navne af denne type anvendes til fakturakonti.\n");
}

// Write protection stops a chart change whatever the settings say, while a closed book lets it
// through when the temporary settings allow it. A null settings pointer counts as not allowed.
void Book::check_chart_may_change() const
{
  check_not_read_only();
  if (temporary_settings == nullptr || !temporary_settings->allow_closed_book_changes) check_not_closed();
}

void Book::add_account(Account_description const& account)
{
  oops::precondition(is_valid(), "add_account", "is_valid()");
  check_chart_may_change();
  // Both checks come before the Change is made, so a refused account leaves nothing begun.
  check_account_for_invoice_number_prefix(account);
  Change change(*this);
  change.layout().add_account(account);
  change.commit();
}

void Book::add_accounts(std::vector<Account_description> const& accounts)
{
  oops::precondition(is_valid(), "add_accounts", "is_valid()");
  check_chart_may_change();
  // The whole list is checked before the first account is added, and one commit covers them all: a
  // single refused account means none is added.
  for (auto const& account : accounts) check_account_for_invoice_number_prefix(account);
  Change change(*this);
  for (auto const& account : accounts) change.layout().add_account(account);
  change.commit();
}

// Replaces the account that has the same number. The number is the key, so it cannot be changed
// here, and a number the chart lacks breaks a precondition.
void Book::update_account(Account_description const& account)
{
  oops::precondition(is_valid(), "update_account", "is_valid()");
  check_chart_may_change();
  check_account_for_invoice_number_prefix(account);
  auto const number = account.get_account_number();
  auto const existing = layout.get_account_description(number);
  oops::precondition(existing.is_valid(), "update_account", "existing.is_valid()");

  // read() finds the debtor account again by its shortcut and refuses to open the book without it,
  // so the shortcut of this account must stay. Its name may change.
  if (is_debtor_account(number) && account.get_shortcut() != existing.get_shortcut())
    throw std::runtime_error("Denne konto er debitorsamlekonto - genvej må ikke ændres");
  bool const type_change_allowed = temporary_settings != nullptr && temporary_settings->allow_account_type_change;
  if (account.get_account_type() != existing.get_account_type() && !type_change_allowed)
    throw std::runtime_error("Kontotypen kan ikke ændres\n"
                             "- med mindre du tillader dette under 'Indstillinger'->'Midlertidige indstillinger'");
  // The balance check in read() adds up proper accounts alone. With 500 on this account and -500
  // on another, turning this one into a sum account would leave a total of -500, and the book
  // would no longer open. The temporary setting for type changes does not lift this rule.
  if (!account.is_proper_account() && existing.is_proper_account() && journal.account_has_transactions(*this, number))
    throw std::runtime_error("Kontotypen kan ikke ændres til tekst- eller sumkonto, da der er posteringer på kontoen");

  Change change(*this);
  change.layout().update_account(account);
  change.commit();
}

// Two kinds of account must stay: the debtor account, which read() needs when debtor accounting is
// in use, and an account with postings, whose balance would otherwise drop out of the total that
// must be zero.
void Book::delete_account(Account_number account_number)
{
  oops::precondition(is_valid(), "delete_account", "is_valid()");
  check_chart_may_change();
  if (is_debtor_account(account_number))
    throw std::runtime_error(" Denne konto må ikke slettes, da den benyttes som debitorsamlekonto");
  if (journal.account_has_transactions(*this, account_number))
    throw std::runtime_error("Kontoen kan ikke slettes, da der er posteringer på kontoen.");
  Change change(*this);
  change.layout().delete_account(account_number);
  change.commit();
}

std::string Book::layout_sanity_check() const { return layout.layout_sanity_check(); }

Account_description Book::get_result_account() const
{
  oops::precondition(is_valid(), "get_result_account", "is_valid()");
  auto const account = find_by_either(layout, u8"&pr", u8"periodens resultat");
  // The lookup goes by shortcut or name, which the user can edit, so the type is checked as well:
  // a caller gets an income sum account or an exception.
  if (!account.is_sum_income_account())
    throw std::runtime_error(composer() << "Fejl i kontoplan: Konto " << account.get_account_number().to_string()
                                        << " er ikke en indtægts-sumkonto");
  return account;
}

Account_description Book::get_carried_result_account() const
{
  oops::precondition(is_valid(), "get_carried_result_account", "is_valid()");
  auto const account = find_by_either(layout, u8"&or", u8"årets resultat");
  // As for the result account, the type is checked after the lookup; here it must be a liability
  // account.
  if (!account.is_liability_account())
    throw std::runtime_error(composer() << "Fejl i kontoplan: Konto " << account.get_account_number().to_string()
                                        << " er ikke en passivkonto");
  return account;
}

void Book::refresh_vat_codes(std::filesystem::path vat_codes_file)
{
  oops::precondition(is_valid(), "refresh_vat_codes", "is_valid()");
  // The file is read into an object of its own before the Change is made, so an exception while
  // reading leaves the book's codes untouched.
  Vat_codes refreshed(vat_codes_file);
  Change change(*this);
  change.vat_codes() = std::move(refreshed);
  change.commit();
}

// Throws at the first rule the wanted period breaks and changes nothing. Protection and closing
// are not looked at here, so callers check those themselves.
void Book::check_period(Simple_date first_day, Simple_date last_day) const
{
  if (first_day.empty()) throw std::runtime_error("Ugyldig startdato for regnskabet");
  if (last_day.empty()) throw std::runtime_error("Ugyldig slutdato for regnskabet");
  // Comments do not count as entries here: a new book already holds the comment about its
  // creation, and its start can still be moved until something is posted.
  if (first_day != date_from && journal.number_non_comment_entries() != 0)
    throw std::runtime_error("Startdato for regnskabet kan ikke ændres, da der allerede er bogført posteringer");
  // The comparison is strict, so a period of a single day is refused.
  if (!(first_day < last_day)) throw std::runtime_error("Slutdato for regnskabet skal være senere end startdato");
  // Comments are dated the day they were made, whatever the period: only
  // postings bind the end of it.
  auto const latest_posting = journal.get_latest_date();
  // A posting on the new last day itself is accepted: with the latest posting on 2024-06-30, an
  // end of 2024-06-30 passes and 2024-06-29 is refused. An end that is not being changed is not
  // tested.
  if (last_day != date_to && latest_posting > last_day)
    throw std::runtime_error(composer() << "Slutdato for regnskabet kan ikke ændres til " << last_day.iso() << "\n"
                                        << "da der findes posteringer frem til " << latest_posting.iso());
}

// Sets the period in the members and in the metadata together, since read() takes the dates from
// the metadata next time. It neither checks nor saves: callers run check_period first and call
// this inside an Edit that saves afterwards. The old days are copied first because the journal
// comments name them, and a day that stays the same gets no comment.
void Book::apply_period(Simple_date first_day, Simple_date last_day)
{
  auto const old_first_day = date_from;
  auto const old_last_day = date_to;
  date_from = first_day;
  date_to = last_day;
  metadata.set_date_from(first_day);
  metadata.set_date_to(last_day);
  if (first_day != old_first_day)
    journal.add_comment(*this, composer() << "Startdato ændret fra " << old_first_day.iso() << " til " << first_day.iso(),
                        Transaction_or_invoice_number());
  if (last_day != old_last_day)
    journal.add_comment(*this, composer() << "Slutdato ændret fra " << old_last_day.iso() << " til " << last_day.iso(),
                        Transaction_or_invoice_number());
}

// Like apply_period, changes member, metadata and journal without checking or saving. The index is
// the caller's concern.
void Book::apply_name(std::u8string const& name)
{
  auto const old_name = book_name;
  book_name = name;
  metadata.set_book_name(name);
  journal.add_comment(*this, u8"Regnskabets navn ændret fra '" + old_name + u8"' til '" + name + u8"'",
                      Transaction_or_invoice_number());
}

void Book::apply_read_only(bool flag)
{
  read_only = flag;
  metadata.set_read_only_flag(flag);
  journal.add_comment(*this, flag ? u8"Skrivebeskyttet" : u8"Skrivebeskyttelse ophævet", Transaction_or_invoice_number());
}

void Book::change_dates(Simple_date first_day, Simple_date last_day)
{
  oops::precondition(is_valid(), "change_dates", "is_valid()");
  // Unchanged dates return before the checks, so asking for the present period does not throw even
  // for a closed or protected book.
  if (first_day == date_from && last_day == date_to) return;
  check_not_closed();
  check_not_read_only();
  check_period(first_day, last_day);

  Edit edit(*this);
  edit.keep(date_from);
  edit.keep(date_to);
  edit.keep(journal);
  edit.run([&] {
    apply_period(first_day, last_day);
    save(journal);
    save_metadata_and_update_lineage();
  });
}

void Book::rename(std::u8string const& new_name)
{
  oops::precondition(is_valid(), "rename", "is_valid()");
  // The name is compared and kept in its stored form, so an input that differs from the present
  // name merely before that conversion is no change.
  auto const name = internal::stored_text(new_name);
  if (name == book_name) return;
  check_not_read_only();

  // The index names the book that stamdata.csv names, and a book whose two
  // names differ does not open: both change in one commit.
  Ravnbok_user_files::Index_change index(get_user_files());
  index.rename(owner.get_book_name(), name);
  // The Edit is given the index's files so that the book's files and the index belong to the same
  // commit; stage_index must therefore run inside the lambda.
  Edit edit(*this, index.files());
  edit.keep(book_name);
  edit.keep(journal);
  edit.run([&] {
    apply_name(name);
    save(journal);
    save_metadata_and_update_lineage();
    index.stage_index();
  });
  // The owner learns the new name after run has returned; if run throws, it still has the old one.
  owner.renamed(name);
}

// Does in one edit what rename, change_dates and set_read_only do separately, and also sets the
// next invoice number. First it works out what differs, then makes the checks, then writes.
void Book::change_master_data(Master_data const& wanted)
{
  oops::precondition(is_valid(), "change_master_data", "is_valid()");
  auto const name = internal::stored_text(wanted.name);
  bool const renames = name != book_name;
  bool const moves = wanted.first_day != date_from || wanted.last_day != date_to;
  // Without debtor accounting the wanted invoice number is ignored, even when it differs or is
  // invalid.
  bool const renumbers =
      debtor_accounting_info.used && wanted.next_invoice_number != debtor_accounting_info.next_invoice_number;
  bool const lifts = read_only && !wanted.read_only;
  bool const protects = !read_only && wanted.read_only;
  bool const edits = renames || moves || renumbers;
  if (!edits && !lifts && !protects) return;

  // Every refusal before the first write.
  if (edits && !lifts) check_not_read_only();
  if (moves) {
    check_not_closed();
    check_period(wanted.first_day, wanted.last_day);
  }
  // read() refuses a book with debtor accounting whose next number is invalid, so such a number
  // must not reach the metadata.
  if (renumbers && !wanted.next_invoice_number.is_valid())
    throw std::runtime_error("Ugyldig værdi for næste fakturanummer");
  std::optional<Ravnbok_user_files::Index_change> index;
  if (renames) {
    index.emplace(get_user_files());
    index->rename(owner.get_book_name(), name);
  }
  // Lifting the protection of an older book rewrites the whole folder, which
  // cannot join a commit that reaches into the index: it goes first, once
  // nothing can be refused any more.
  if (lifts && metadata.get_file_layout_version() != current_file_version) {
    set_read_only(false);
    // With no other edits the work is done, as set_read_only has already saved the comment and the
    // new version.
    if (!edits) return;
  }

  std::optional<Edit> edit;
  if (index)
    edit.emplace(*this, index->files());
  else
    edit.emplace(*this);
  edit->keep(book_name);
  edit->keep(date_from);
  edit->keep(date_to);
  edit->keep(read_only);
  edit->keep(debtor_accounting_info);
  edit->keep(journal);
  edit->run([&] {
    // This tests the member and not lifts: for an older book set_read_only has already cleared the
    // flag, and a second call would put the same comment in the journal twice.
    if (read_only && !wanted.read_only) apply_read_only(false);
    if (renames) apply_name(name);
    if (moves) apply_period(wanted.first_day, wanted.last_day);
    if (renumbers) apply_next_invoice_number(wanted.next_invoice_number);
    // Protection is lifted before the other changes and set after them, so the journal's comments
    // follow an order in which the book was open to change.
    if (protects) apply_read_only(true);
    save(journal);
    save_metadata_and_update_lineage();
    if (index) index->stage_index();
  });
  if (renames) owner.renamed(name);
}

// Proposes the name with its years moved on by one: "Regnskab 2024" gives "Regnskab 2025", and
// "Hus 2023-2024" gives "Hus 2024-2025". A name without a four-digit word gives an empty string. A
// four-digit word outside the range of years still counts as found, so "Hus 1234" is returned
// unchanged.
std::u8string Book::compose_new_book_name() const
{
  oops::precondition(is_valid(), "compose_new_book_name", "is_valid()");
  std::u8string_view const name = book_name;
  auto const bytes = reinterpret_cast<uint8_t const*>(name.data());
  auto const length = static_cast<int32_t>(name.size());

  std::u8string result;
  bool found = false;
  // Bytes of the name before this index are already in the result. For "Hus 2023-2024" the first
  // year copies bytes 0 to 3, adds "2024" and sets it to 8; the second copies the dash, adds
  // "2025" and sets it to 13.
  int32_t copied = 0;
  int32_t i = 0;
  while (i < length) {
    int32_t const start = i;
    UChar32 c = 0;
    // Moves i past a whole character, not a byte, and gives a negative c for malformed UTF-8,
    // which is_word_character treats as a separator.
    U8_NEXT(bytes, i, length, c);
    if (!is_word_character(c)) continue;
    // One word: letters, digits and underscores up to the next other
    // character. Only a word of exactly four digits is a year.
    int32_t end = i;
    while (end < length) {
      // The look ahead uses its own index, so that end stays in front of the character that ends
      // the word.
      int32_t next = end;
      U8_NEXT(bytes, next, length, c);
      if (!is_word_character(c)) break;
      end = next;
    }
    auto const word = name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    // The size is in bytes, so four ASCII digits fit exactly. Digits of other scripts take several
    // bytes each and fail the range test, and "2024a" has five bytes and is left alone.
    if (word.size() == 4 && std::all_of(word.begin(), word.end(), [](char8_t b) { return b >= u8'0' && b <= u8'9'; })) {
      found = true;
      result.append(name.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(start - copied)));
      result += next_year_text(word);
      copied = end;
    }
    i = end;
  }
  if (!found) return {};
  result.append(name.substr(static_cast<std::size_t>(copied)));
  return result;
}

void Book::set_read_only(bool flag)
{
  oops::precondition(is_valid(), "set_read_only", "is_valid()");
  // Asking for the present state writes nothing, so the journal gets no comment without a change.
  // A closed book is not refused here.
  if (flag == read_only) return;
  int const file_version = metadata.get_file_layout_version();
  Edit edit(*this);
  edit.keep(read_only);
  edit.keep(journal);
  edit.run([&] {
    apply_read_only(flag);
    // A write-protected book is not upgraded when opened; lifting the
    // protection upgrades it, the whole folder at once, the comment and the
    // stamp included.
    if (!flag && file_version != current_file_version) {
      // upgrade_folder writes the members, the new comment and flag among them, and commits on its
      // own, so the saves below are skipped.
      upgrade_folder();
      return;
    }
    save(journal);
    save_metadata_and_update_lineage();
  });
}

void Book::set_closed()
{
  oops::precondition(is_valid(), "set_closed", "is_valid()");
  // Closing a closed book again is quietly accepted here, whereas the overload with a successor
  // throws.
  if (closed) return;
  Edit edit(*this);
  edit.keep(closed);
  edit.run([&] {
    closed = true;
    metadata.set_closed_flag(true);
    save_metadata_and_update_lineage();
  });
}

void Book::set_closed(Book& successor)
{
  oops::precondition(is_valid() && successor.is_valid(), "set_closed", "is_valid() && successor.is_valid()");
  check_not_closed();
  // An open book beside its successor would be closed a second time into a
  // second successor: the successor's row and the closed flag change in one
  // commit, recorded beside the index.
  Ravnbok_user_files::Index_change index(get_user_files());
  // The successor's row goes into the same index change that the Edit below commits, so this must
  // come before stage_index. The successor's owner is told by indexed() once run has returned.
  get_user_files().index_new_book(successor.owner, index);
  Edit edit(*this, index.files());
  edit.keep(closed);
  edit.run([&] {
    closed = true;
    metadata.set_closed_flag(true);
    save_metadata_and_update_lineage();
    index.stage_index();
  });
  successor.owner.indexed();
}

}  // namespace quorix
