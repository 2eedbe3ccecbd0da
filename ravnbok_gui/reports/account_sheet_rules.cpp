/*
 * Decides from plain values, reading the book's chart and journal and changing neither.
 * with_sheet_defaults fills the gaps of a remembered context, and read_sheet_controls derives a
 * new context from the one before, so its result depends on the earlier readings too.
 * stepped_account builds on the next, previous and first searches, which share is_relevant as
 * their test but may fall back to an account that fails it. The remaining functions pick the
 * accounts of a printed range and compose the titles.
 */
#include "ravnbok_gui/reports/account_sheet_rules.hpp"

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"

namespace quorix {

Account_sheet_panel_context with_sheet_defaults(Account_sheet_panel_context context, Book const& book,
                                                Simple_date today)
{
  // Either date is filled on its own, so a context that has only one keeps it. With a book ending
  // 2023-12-31 and today 2024-03-05, an empty to-date becomes 2023-12-31.
  if (!context.date_from.is_valid()) context.date_from = book.get_date_from();
  if (!context.date_to.is_valid()) context.date_to = today > book.get_date_to() ? book.get_date_to() : today;
  auto const& layout = book.cget_layout();
  if (!layout.get_account_description(context.account).is_proper_account())
    context.account = layout.next_proper_account(context.account);
  return context;
}

Account_sheet_reading read_sheet_controls(Account_sheet_panel_context const& previous,
                                          Account_sheet_controls const& controls)
{
  Account_sheet_reading reading{previous};
  auto& context = reading.context;
  context.use_compare_account = controls.compare;
  context.compare_account = controls.compare_account;
  if (context.use_compare_account) {
    context.signed_amounts = true;
    // Only the reading that switches comparing on stores the old setting; on later ones
    // previous.signed_amounts is already the forced true and would overwrite it. Starting from
    // unsigned amounts, switching on stores false, further readings leave it, and switching off
    // gives false back.
    if (!previous.use_compare_account) context.signed_amounts_before_compare = previous.signed_amounts;
  } else {
    // The reading that switches comparing off passes over the check box, which may still show the
    // forced true; from the next reading on it counts again.
    context.signed_amounts =
        previous.use_compare_account ? previous.signed_amounts_before_compare : controls.signed_amounts;
    reading.compare_account_unused = context.compare_account.is_valid();
  }
  // Taken before the reset below, so the check box keeps its setting even when the context falls
  // back to the default.
  reading.signed_box = context.signed_amounts;

  if (!controls.account.is_valid() || !controls.date_from.is_valid() || !controls.date_to.is_valid()) {
    context = {};
    return reading;
  }
  context.account = controls.account;
  context.date_from = controls.date_from;
  context.date_to = controls.date_to;
  // Compared only once the new account and dates are in, since an old row number means nothing in
  // another sheet.
  if (!context.same_as(previous)) context.row = context.column = 0;
  return reading;
}

bool is_relevant(Book const& book, Account_number account, Simple_date to)
{
  if (!account.is_valid()) return false;
  auto const& journal = book.cget_journal();
  // The sheet's empty to-date is no bound: while the account field names
  // nothing the context has none, and "+" and "-" still find the accounts.
  return to.is_valid() ? journal.account_has_transactions(book, account, to)
                       : journal.account_has_transactions(book, account);
}

Account_number next_relevant_account(Book const& book, Account_number account, Simple_date to)
{
  auto const& layout = book.cget_layout();
  // The search starts strictly after the given account. The fallback below is returned untested,
  // so a caller that needs a relevant account must check it again.
  for (auto next = layout.next_proper_account(account); next.is_valid(); next = layout.next_proper_account(next))
    if (is_relevant(book, next, to)) return next;
  return layout.last_proper_account();
}

Account_number previous_relevant_account(Book const& book, Account_number account, Simple_date to)
{
  auto const& layout = book.cget_layout();
  for (auto previous = layout.previous_proper_account(account); previous.is_valid();
       previous = layout.previous_proper_account(previous))
    if (is_relevant(book, previous, to)) return previous;
  return layout.first_proper_account();
}

Account_number first_relevant_account(Book const& book, Simple_date to)
{
  auto const first = book.cget_layout().first_proper_account();
  if (is_relevant(book, first, to)) return first;
  if (auto const next = next_relevant_account(book, first, to); is_relevant(book, next, to)) return next;
  return first;
}

Account_number stepped_account(Book const& book, Account_number shown, Account_number field, Simple_date to,
                               bool forward)
{
  if (!field.is_valid()) return first_relevant_account(book, to);
  auto const candidate =
      forward ? next_relevant_account(book, field, to) : previous_relevant_account(book, field, to);
  // With entries only on 1000 and 2000 and 9000 as the last proper account, "+" from 2000 gets
  // 9000, which fails the test, so the shown account stays.
  return is_relevant(book, candidate, to) ? candidate : shown;
}

std::vector<Account_number> accounts_to_print(Book const& book, Account_number from, Account_number to)
{
  std::vector<Account_number> accounts;
  auto const& journal = book.cget_journal();
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
    // Both ends are included, and a `from` above `to` gives an empty list.
    if (number < from || number > to) continue;
    // Text and sum accounts have no entries; an account whose entries all
    // lie outside the period still prints.
    if (!journal.account_has_transactions(book, number)) {
      logging::Log_debug() << "print account sheet " << number << " skipped";
      continue;
    }
    accounts.push_back(number);
  }
  return accounts;
}

std::u8string account_sheet_window_title(std::u8string const& book_name, Account_description const& account)
{
  if (!account.is_proper_account()) return composer() << "Ravnbok - " << book_name << " - Kontokort";
  return composer() << "Ravnbok - " << book_name << " - Konto " << account.get_account_number() << ": "
                    << account.get_account_name();
}

std::vector<std::u8string> account_sheet_print_headings(Account_description const& account, Simple_date from,
                                                        Simple_date to, std::u8string const& book_name)
{
  return {composer() << "Konto " << account.get_account_number() << ": " << account.get_account_name(),
          composer() << from.iso_u8string() << " til " << to.iso_u8string() << " " << book_name};
}

}  // namespace quorix
