// What the account sheet view and the printout of a range of sheets decide
// without a display: the sheet a first visit opens on, how the view's
// controls become the remembered context, the accounts "+" and "-" step
// to, the accounts a range prints, and the sheet's titles.
#pragma once

#include <string>
#include <vector>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"

namespace quorix {

class Account_description;
class Book;

// An empty period becomes the book's first day to today, or to the book's
// last day when today lies after it; an account that is not a proper
// account gives way to the next proper account after it.
Account_sheet_panel_context with_sheet_defaults(Account_sheet_panel_context context, Book const& book,
                                                Simple_date today);

// What the view's controls hold; a field that is empty or names nothing
// gives an invalid account or an empty date.
struct Account_sheet_controls {
  Account_number account;
  Simple_date date_from;
  Simple_date date_to;
  bool compare = false;
  Account_number compare_account;
  bool signed_amounts = false;
};

struct Account_sheet_reading {
  Account_sheet_panel_context context;
  // What the signed-amounts check box is to show.
  bool signed_box = false;
  // A compare account entered while the comparison is off.
  bool compare_account_unused = false;
};

// The context the controls make from the one before. Comparing forces
// signed amounts and remembers the setting it replaced, which switching the
// comparison off puts back. The cursor stays only on the same account and
// period. Without an account and both dates the context is the default.
Account_sheet_reading read_sheet_controls(Account_sheet_panel_context const& previous,
                                          Account_sheet_controls const& controls);

// Relevant: a valid account with an entry dated on or before `to`; any
// entry when `to` is empty.
bool is_relevant(Book const& book, Account_number account, Simple_date to);
// The next relevant proper account after the one; the last proper account
// when none follows.
Account_number next_relevant_account(Book const& book, Account_number account, Simple_date to);
// The previous relevant proper account; the first proper account when none
// comes before.
Account_number previous_relevant_account(Book const& book, Account_number account, Simple_date to);
// The first proper account when it or the next relevant one is not found.
Account_number first_relevant_account(Book const& book, Simple_date to);

// The account "+" (forward) or "-" goes to from the account field (invalid
// when the field names no account); the sheet's own account when there is
// no relevant one further on. Never wraps around.
Account_number stepped_account(Book const& book, Account_number shown, Account_number field, Simple_date to,
                               bool forward);

// The accounts whose sheets a range prints, in number order: every account
// of the chart from `from` to `to` that has entries at all. An invalid
// bound counts as 0.
std::vector<Account_number> accounts_to_print(Book const& book, Account_number from, Account_number to);

// "Ravnbok - <book> - Konto <n>: <name>", or "... - Kontokort" while no
// proper account is shown.
std::u8string account_sheet_window_title(std::u8string const& book_name, Account_description const& account);

// "Konto <n>: <name>" and "<from> til <to> <book>".
std::vector<std::u8string> account_sheet_print_headings(Account_description const& account, Simple_date from,
                                                        Simple_date to, std::u8string const& book_name);

}  // namespace quorix
