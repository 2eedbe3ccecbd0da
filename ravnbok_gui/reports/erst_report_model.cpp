/*
 * Restates a book's account balances as lines of the ERST chart and turns the lines into table
 * rows. erst_report_records() walks the book's accounts and feeds them to an ERST_report through
 * add_source(), which gathers the unrounded sums per line; get_account_records() then rounds a
 * copy and puts the difference on the rounding line. Mapping errors are gathered over the whole
 * walk, so one wrong account means an exception and no partial report.
 */
#include "ravnbok_gui/reports/erst_report_model.hpp"

#include <stdexcept>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"

namespace quorix {

ERST_report::ERST_report() : ERST_report(ERST_layout::get()) {}

ERST_report::ERST_report(ERST_layout erst_chart) : erst_chart_(std::move(erst_chart)) {}

void ERST_report::add_source(Account_description const& account, Money balance)
{
  // Must come before records_[number], which creates the line: a refused mapping then leaves no
  // empty line behind.
  erst_chart_.check_ERST_mapping(account);
  auto const number = account.erst_account_number_mapping();
  auto& record = records_[number];
  record.erst_account = erst_chart_.get_account_description(number);
  record.sources.push_back({account, balance});
  record.balance += balance;
  logging::Log_debug() << "added erst " << number << ", account " << account.get_account_number() << ", balance "
                       << balance;
}

ERST_records ERST_report::get_account_records() const
{
  ERST_records result;
  Money sum = Money::nullvalue();
  for (auto const& [number, record] : records_) {
    auto& copy = result[number] = record;
    // The line's sum is rounded, not each source: two accounts of 0.40 on one line give 0.80 and
    // round to 1, where rounding them singly would give 0.
    copy.rounded_balance = record.balance.round();
    sum += copy.rounded_balance;
  }
  auto const rounding_number = erst_chart_.get_rounding_errors_account();
  auto& rounding = result[rounding_number];
  rounding.erst_account = erst_chart_.get_account_description(rounding_number);
  // Its own value, when accounts map to it, is in the sum already.
  auto const own = rounding.rounded_balance.is_valid() ? rounding.rounded_balance : Money::nullvalue();
  // Other lines of 100 and -105 with 4 on this line sum to -1; 4 - (-1) gives 5, and 100 - 105 + 5
  // is 0. With no account mapped here, own is zero and the line becomes minus the sum of the
  // others.
  rounding.rounded_balance = own - sum;

  Money check_balance = Money::nullvalue();
  for (auto const& [number, record] : result) {
    check_balance += record.rounded_balance;
    logging::Log_debug() << "erst " << number << ": balance " << record.balance << ", rounded "
                         << record.rounded_balance;
  }
  logging::Log_debug() << "rounded balance sum: " << check_balance;
  oops::consistency_check(check_balance == Money::nullvalue(), "ERST_report::get_account_records",
                          "check_balance == Money{Money::nullvalue()}");
  return result;
}

ERST_records erst_report_records(Book const& book, Simple_date from, Simple_date to, ERST_layout const& erst_chart)
{
  ERST_report report(erst_chart);
  composer errors;
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
    if (!account.is_proper_account()) continue;
    Money movement;
    Money balance;
    book.cget_journal().get_account_movement_and_balance(book, Account_or_invoice_number(number), from, to,
                                                         &movement, &balance);
    // Empty is not the same as zero: an account with an empty balance is passed over before its
    // mapping is looked at, so it needs none.
    if (balance.empty()) continue;
    // The try stands inside the loop so that one bad account does not hide the errors of those
    // after it.
    try {
      if (!account.erst_account_number_mapping().is_valid())
        throw std::runtime_error(composer() << "Konto " << number << ": ingen ERST-konto angivet");
      report.add_source(account, balance);
    } catch (std::runtime_error const& e) {
      errors << e.what() << '\n';
    }
  }
  if (!errors.empty()) throw std::runtime_error(errors);
  return report.get_account_records();
}

std::u8string erst_report_title(std::u8string const& book_name, Simple_date from, Simple_date to)
{
  return composer() << "Ravnbok - " << book_name << " - ERST format for perioden " << from.iso() << " til "
                    << to.iso();
}

std::vector<Column_format> erst_report_columns()
{
  using enum Column_alignment;
  // The order here is also that of the cells in erst_report_rows() and of the column numbers in
  // ERST_reporting_table; change them together.
  return {{u8"ERST", u8"konto", right, 9},     {u8"ERST", u8"kontonavn", left, 25}, {u8"", u8"konto", right, 9},
          {u8"", u8"kontonavn", left, -25},     {u8"", u8"saldo", right, 14},        {u8"ERST", u8"saldo", right, 14}};
}

std::vector<Table_row> erst_report_rows(ERST_records const& records)
{
  std::vector<Table_row> rows;
  auto const text = [](std::u8string value) { return Table_cell{std::move(value)}; };
  for (auto const& [number, record] : records) {
    for (auto const& source : record.sources) {
      rows.push_back({{}, {}, text(source.account.get_account_number().to_u8string()),
                      text(source.account.get_account_name()), text(source.balance.to_u8string(true)), {}});
    }
    rows.push_back({text(number.to_u8string()), text(record.erst_account.get_account_name()), {}, {},
                    text(record.balance.to_u8string(true)), text(whole_kroner(record.rounded_balance))});
  }
  return rows;
}

std::u8string whole_kroner(Money rounded) { return string_to_u8string(std::to_string(rounded.whole())); }

}  // namespace quorix
