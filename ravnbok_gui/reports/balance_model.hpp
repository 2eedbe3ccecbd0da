// The rows of the result and balance report: the chart walked in number
// order, each proper account with its movement over the period and its
// balance at the end, headings and totals from the chart's text and sum
// lines, under the five display flags of the view; and the report's
// remembered state, which the main window keeps between visits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Book;

struct Balance_table_context {
  // Only these two flags change the columns.
  bool same_layout_as(Balance_table_context const& other) const
  {
    return signed_amounts == other.signed_amounts && hide_movement == other.hide_movement;
  }

  bool blank_line_after_sum_accounts = true;
  bool show_all_accounts = false;
  bool hide_text_and_sum_accounts = false;
  bool signed_amounts = false;
  bool hide_movement = false;
  Simple_date date_from;
  Simple_date date_to;
  // Invalid when the cursor was last on a heading, total or blank row.
  Account_number cursor_account;
  std::int64_t cursor_row = 0;
  std::int64_t cursor_column = 0;
};

// 3, 4, 4 or 6 columns by signed amounts and hidden movement.
struct Balance_columns {
  explicit Balance_columns(Balance_table_context const& context);

  long account_column = -1;
  long account_name_column = -1;
  long movement_debit_column = -1;
  long movement_credit_column = -1;
  long balance_debit_column = -1;
  long balance_credit_column = -1;
  long signed_movement_column = -1;
  long signed_balance_column = -1;
  std::vector<Column_format> formats;

  friend bool operator==(Balance_columns const&, Balance_columns const&) = default;
};

// Which headings may go: a heading stays once one total that starts at it
// is shown, whatever the order of the totals.
class Removable_tracker {
public:
  void not_removable(Account_number number) { removable_[number] = false; }
  void maybe_removable(Account_number number) { removable_.emplace(number, true); }
  bool is_removable(Account_number number) const
  {
    auto const found = removable_.find(number);
    return found != removable_.end() && found->second;
  }

private:
  std::map<Account_number, bool> removable_;
};

struct Balance_fill {
  // Each row's amounts; its cells are made when it is shown, printed or
  // copied.
  std::unique_ptr<Table_row_source> rows;
  // Per row, the account its account cell names: valid on the rows of
  // proper accounts only, never on a heading, total or blank row.
  std::vector<Account_number> accounts;
  Cell_position cursor;
};

// The report for the context's period and flags in the given columns. The
// cursor goes to the remembered account or the next shown after it, else to
// the remembered row, else home.
Balance_fill balance_rows(Book const& book, Balance_table_context const& context, Balance_columns const& columns);

// "Resultat og balance for perioden <from> til <to>": the printout's first
// heading and, after the book's name, the window's title.
std::u8string balance_heading(Simple_date from, Simple_date to);

}  // namespace quorix
