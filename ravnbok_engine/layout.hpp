// A book's chart of accounts: its account lines by number, and an index that
// finds an account by name or shortcut regardless of letter case and
// surrounding blanks. Balances and postings are the journal's business.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Layout {
public:
  using Account_number = quorix::Account_number;

  Layout() = default;
  // The chart file; a refused row ends the reading with std::runtime_error
  // naming its line.
  explicit Layout(std::istream& in);
  explicit Layout(std::filesystem::path const& file);

  // A refused change throws std::runtime_error and leaves the chart as it was.
  void add_account(Account_description const& new_account);
  void update_account(Account_description const& updated_account);
  void delete_account(Account_number number);

  // The default (invalid) description when there is no such account.
  Account_description get_account_description(Account_number number) const;
  Account_description get_account_description(Account_or_invoice_number number) const;
  // A text of digits names the account of that number when there is one, so a
  // shortcut spelt like another account's number never takes its postings;
  // otherwise a name or shortcut, then the text read as a number.
  Account_description get_account_description(std::u8string const& text) const;
  // The same lookup without a copy; null when no account answers to the text.
  Account_description const* find_account_description(std::u8string const& text) const;
  Account_description get_account_description(std::string const& text) const;

  Account_number lookup_name(std::u8string const& text) const;
  Account_or_invoice_number get_account_or_invoice_number(std::u8string const& text, bool invoices_allowed) const;

  // Each is the invalid number when there is none.
  Account_number first_proper_account() const;
  Account_number last_proper_account() const;
  Account_number next_proper_account(Account_number number) const;
  Account_number previous_proper_account(Account_number number) const;
  Account_number previous_account_number(Account_number number) const;

  std::map<Account_number, Account_description> const& cget_account_descriptions() const
  {
    return account_descriptions;
  }

  // Warnings for the user; empty when all is well.
  std::string layout_sanity_check() const;

  // Names and shortcuts share one index; an empty text is never a name.
  void must_not_exist(std::u8string const& text) const;
  void must_not_exist(std::vector<std::u8string> const& texts) const;
  void must_not_be_different_account(std::u8string const& text, Account_number number) const;
  void must_not_be_different_account(std::vector<std::u8string> const& texts, Account_number number) const;
  void add_name(std::u8string const& text, Account_number number);
  void add_names(std::vector<std::u8string> const& texts, Account_number number);
  void remove_name(std::u8string const& text);
  void remove_names(std::vector<std::u8string> const& texts);

  friend bool operator==(Layout const&, Layout const&) = default;

private:
  // Refuses a name and shortcuts of one account that repeat one another.
  static void must_not_repeat(Account_description const& account);

  std::map<Account_number, Account_description> account_descriptions;
  std::map<std::u8string, Account_number> name_index;
};

std::ostream& operator<<(std::ostream& out, Layout const& layout);

}  // namespace quorix
