// The ten kinds of line in a chart of accounts, their codes in the chart file
// and their names in the views. Only the proper types (income, expense, asset,
// liability) take postings; sum lines total a range; text lines only label.
#pragma once

#include <string>

namespace quorix {

enum class Account_type {
  income,
  expense,
  asset,
  liability,
  sum_income,
  sum_expense,
  sum_asset,
  sum_liability,
  sum_control,
  text,
};

// The long name for the views, else the code of the chart file.
std::u8string to_u8string(Account_type type, bool long_name);
std::string to_string(Account_type type, bool long_name);

// Also reads the older codes "u" and "su"; throws std::runtime_error on any other text.
Account_type decode_account_type(std::u8string const& text);

bool is_income_account(Account_type type);
bool is_expense_account(Account_type type);
bool is_asset_account(Account_type type);
bool is_liability_account(Account_type type);
bool is_sum_income_account(Account_type type);
bool is_operating_account(Account_type type);
bool is_balance_sheet_account(Account_type type);
bool is_proper_account(Account_type type);
bool is_sum_account(Account_type type);
// Accounts whose normal balance is on the debit side.
bool is_debit_account(Account_type type);
bool is_text_account(Account_type type);

}  // namespace quorix
