// One line of a book's chart of accounts: number, name, type, shortcuts,
// default VAT code, sum range, daybook-balance flag and standard-chart number,
// with its row of the chart file. The chart as a whole is Layout's.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/account_type.hpp"
#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

class Account_description {
public:
  Account_description() = default;
  // One row of the chart file; a row the file may not hold throws
  // std::runtime_error with a Danish text.
  explicit Account_description(std::vector<std::u8string> const& fields);
  // The first shortcut is the main one. The VAT code and the standard-chart
  // number are not checked against the type: the caller has done that.
  Account_description(Account_number account_number, std::u8string const& account_name,
                      Account_type account_type, std::vector<std::u8string> const& shortcuts,
                      std::u8string const& vat_code, Account_number sum_from, bool display_balance_in_daybook,
                      ERST_number erst_account_number);
  // Exactly one shortcut, taken whole even when it holds a ";".
  Account_description(Account_number account_number, std::u8string const& account_name,
                      Account_type account_type, std::u8string const& shortcut, std::u8string const& vat_code,
                      Account_number sum_from, bool display_balance_in_daybook,
                      ERST_number erst_account_number);

  Account_number get_account_number() const { return account_number; }
  std::u8string const& get_account_name() const { return account_name; }
  Account_type get_account_type() const { return account_type; }
  std::vector<std::u8string> const& get_shortcuts() const { return shortcuts; }
  std::u8string const& get_vat_code() const { return vat_code; }
  Account_number get_sum_from() const { return sum_from; }
  bool get_display_balance_in_daybook() const { return display_balance_in_daybook; }
  ERST_number erst_account_number_mapping() const { return erst_account_number; }

  bool is_valid() const { return account_number.is_valid(); }

  bool is_text_account() const { return quorix::is_text_account(account_type); }
  bool is_sum_account() const { return quorix::is_sum_account(account_type); }
  bool is_debit_account() const { return quorix::is_debit_account(account_type); }
  bool is_income_account() const { return quorix::is_income_account(account_type); }
  bool is_expense_account() const { return quorix::is_expense_account(account_type); }
  bool is_operating_account() const { return quorix::is_operating_account(account_type); }
  bool is_asset_account() const { return quorix::is_asset_account(account_type); }
  bool is_liability_account() const { return quorix::is_liability_account(account_type); }
  bool is_proper_account() const { return quorix::is_proper_account(account_type); }
  bool is_sum_income_account() const { return quorix::is_sum_income_account(account_type); }
  bool is_balance_sheet_account() const { return quorix::is_balance_sheet_account(account_type); }

  // All shortcuts joined by ";".
  std::u8string all_shortcuts_in_one_string() const;
  std::u8string get_shortcut() const { return all_shortcuts_in_one_string(); }
  std::u8string first_shortcut() const;
  // The shortcuts after the main one joined by ";".
  std::u8string additional_shortcuts() const;

  // "58000, Bank"; empty for an invalid description.
  std::u8string get_friendly_display_string() const;

  static std::vector<std::u8string> header();
  std::vector<std::u8string> record() const;

  friend bool operator==(Account_description const&, Account_description const&) = default;

private:
  Account_number account_number;
  std::u8string account_name;
  Account_type account_type = Account_type::text;
  std::vector<std::u8string> shortcuts;
  std::u8string vat_code;
  Account_number sum_from;
  bool display_balance_in_daybook = false;
  ERST_number erst_account_number;
};

}  // namespace quorix
