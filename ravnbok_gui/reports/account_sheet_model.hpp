// The rows of one account sheet: an account's postings over a period with
// their running balance, signed or split into debit and credit, optionally
// beside the postings of a compare account that share date and voucher; and
// the remembered state of the sheet that the main window keeps between
// visits. The sheet view and the printing of a range of sheets fill their
// grids from here.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Book;

struct Account_sheet_panel_context {
  Account_sheet_panel_context() = default;
  // A new sheet of the account; an invoice number gives no account.
  explicit Account_sheet_panel_context(Account_or_invoice_number number);

  // Same account and period; flags, cursor and compare account aside.
  bool same_as(Account_sheet_panel_context const& other) const;

  Account_number account;
  // Empty: no bound.
  Simple_date date_from;
  Simple_date date_to;
  std::int64_t row = 0;
  std::int64_t column = 0;
  bool signed_amounts = false;
  // What signed_amounts was when the comparison was switched on.
  bool signed_amounts_before_compare = false;
  bool use_compare_account = false;
  Account_number compare_account;
};

// The columns of a sheet for the context's flags, fixed when its grid is
// built: 7 signed, 8 signed with a compare account, 9 with debit and credit.
// A compare account without signed amounts is a programming error.
struct Account_sheet_columns {
  explicit Account_sheet_columns(Account_sheet_panel_context const& context);

  long transaction_number_column = -1;
  long date_column = -1;
  long text_column = -1;
  long signed_amount_column = -1;
  long signed_balance_column = -1;
  long compare_account_column = -1;
  long amount_to_column = -1;
  long amount_from_column = -1;
  long balance_debit_column = -1;
  long balance_credit_column = -1;
  long sequence_number_column = -1;
  long posting_time_column = -1;
  std::vector<Column_format> formats;

  friend bool operator==(Account_sheet_columns const&, Account_sheet_columns const&) = default;
};

// A sheet's rows for its grid, their texts made when they are shown,
// printed or copied; where the cursor goes: the context's cell when it
// still exists, else home; and the texts that bound the text and the
// posting time columns, the texts of the sheet's entries and the journal's
// stamps longest first, found without formatting every row. The book must
// outlive the rows.
struct Account_sheet_rows {
  std::unique_ptr<Table_row_source> rows;
  Cell_position cursor;
  Widest_texts widest;
};

// The sheet of the context's account and period in the given columns, which
// must be those of the context's flags. An opening row carries the balance
// before date_from when there is one. A compare entry is shown once: beside
// the first unmatched posting of its date and voucher, or, when the
// postings of that date and voucher have run out, in a row of its own after
// the last of them.
Account_sheet_rows account_sheet_rows(Book const& book, Account_sheet_panel_context const& context,
                                      Account_sheet_columns const& columns);

// The entries of the set (ordered by date) dated on the day and carrying the
// voucher number, kind and value alike.
std::set<Journal_entry> entries_for_date_and_transaction_number(std::set<Journal_entry> const& entries,
                                                                Simple_date date,
                                                                Transaction_or_invoice_number number);

}  // namespace quorix
