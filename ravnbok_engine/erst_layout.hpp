// The public standard chart of accounts that a year's figures are reported
// under, read once into one process-wide object: its lines, their classes
// (operating, asset, liability) and the check of one account's mapping.
// The report that totals balances per line only uses the record types here.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

class Layout;

class ERST_account_description {
public:
  ERST_account_description() = default;
  // Number, tag and name; an unreadable number throws std::runtime_error.
  explicit ERST_account_description(std::vector<std::u8string> const& fields);

  ERST_number get_account_number() const { return account_number; }
  // A line with a tag (a heading, a sum) takes no accounts.
  std::u8string const& get_account_tag() const { return account_tag; }
  std::u8string const& get_account_name() const { return account_name; }

  bool is_valid() const { return account_number.is_valid(); }
  bool is_normal_account() const { return is_valid() && account_tag.empty(); }

  // "1010, Salg", "5001, Overskrift, AKTIVER"; empty for an invalid line.
  std::u8string get_friendly_display_string() const;

private:
  ERST_number account_number;
  std::u8string account_tag;
  std::u8string account_name;
};

class ERST_layout {
public:
  using ERST_number = quorix::ERST_number;

  ERST_layout() = default;
  // The chart file, which has no header row; a refused row ends the reading
  // with std::runtime_error naming its line.
  explicit ERST_layout(std::istream& in);
  explicit ERST_layout(std::filesystem::path const& file);

  // Replaces the process-wide chart; on failure it stays as it was.
  static void read(std::filesystem::path const& file);
  static ERST_layout const& get() { return el; }

  std::map<ERST_number, ERST_account_description> const& cget_account_descriptions() const
  {
    return account_descriptions;
  }
  // The default line when there is none with the number.
  ERST_account_description get_account_description(ERST_number number) const;
  ERST_number get_rounding_errors_account() const { return rounding_errors_account; }

  bool is_operating_account(ERST_account_description const& line) const;
  bool is_asset_account(ERST_account_description const& line) const;
  bool is_liability_account(ERST_account_description const& line) const;

  // Return when the account may be reported under the line, else throw
  // std::runtime_error saying why. An unmapped account always fits.
  void check_ERST_mapping(Account_number account_number, Account_type type,
                          ERST_number erst_account_number) const;
  void check_ERST_mapping(Account_description const& account) const;
  void check_ERST_mappings(Layout const& layout) const;

private:
  static ERST_layout el;

  std::map<ERST_number, ERST_account_description> account_descriptions;
  ERST_number assets_account;
  ERST_number liabilities_account;
  ERST_number rounding_errors_account;
};

// One chart account as added to a line of the report.
struct ERST_account_source {
  Account_description account;
  Money balance;
};

// One line of the report with the accounts it totals.
struct ERST_account_record {
  ERST_account_description erst_account;
  std::vector<ERST_account_source> sources;
  Money balance;
  Money rounded_balance;
};

}  // namespace quorix
