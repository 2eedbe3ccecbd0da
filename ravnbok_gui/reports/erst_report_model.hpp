// The book's closing balances restated in the public standard chart (the
// ERST chart): each proper account's balance added to the line it maps to,
// every line rounded to whole kroner, and the rounding difference put on the
// chart's rounding line, so that the report adds up to exactly zero. The
// report's dialogue shows its rows and writes its CSV file (erst_csv.hpp).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quorix/bounded_int.hpp"
#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Book;

using ERST_records = std::map<ERST_layout::ERST_number, ERST_account_record>;

class ERST_report {
public:
  // A copy of the process-wide ERST chart.
  ERST_report();
  explicit ERST_report(ERST_layout erst_chart);

  // Adds one account's balance to its line; a wrong mapping throws the
  // mapping check's std::runtime_error and adds nothing.
  void add_source(Account_description const& account, Money balance);

  // Every line that received an account, and the rounding line, each with
  // its rounded balance; the rounded balances sum to zero.
  ERST_records get_account_records() const;

private:
  ERST_layout erst_chart_;
  ERST_records records_;
};

// The report of the book's balances at `to`: every proper account with an
// entry up to that day, each mapped to an ERST line. Accounts without a
// mapping, and wrong mappings, are all collected; then std::runtime_error
// carries them, one line each, for the alert titled erst_report_error_title.
ERST_records erst_report_records(Book const& book, Simple_date from, Simple_date to,
                                 ERST_layout const& erst_chart = ERST_layout::get());

inline constexpr char8_t const erst_report_error_title[] = u8"ERST-oversigt kan ikke genereres";

// "Ravnbok - " + book name + " - ERST format for perioden " + from + " til " + to.
std::u8string erst_report_title(std::u8string const& book_name, Simple_date from, Simple_date to);

// The grid of the report: for each line in number order, a row per source
// account, then the line's own row with its rounded value in whole kroner.
std::vector<Column_format> erst_report_columns();
std::vector<Table_row> erst_report_rows(ERST_records const& records);

// Whole kroner as plain digits: "-1235", "0".
std::u8string whole_kroner(Money rounded);

}  // namespace quorix
