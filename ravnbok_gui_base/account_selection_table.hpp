// The chart of accounts as a list to pick from: one row per account in
// number order. Rows that may not be picked stay in the list, so the chart
// keeps its shape, but are drawn in their own colours and mostly blank.
// The cursor's account is written to the caller's context as the user
// moves, so the next list opens where this one was left.
#pragma once

#include <vector>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class Book;
class Layout;

// The account last under the cursor of a list opened with this context.
struct Select_account_context {
  Account_number focus_account;
};

class Account_selection_table_base : public Selection_table_base {
public:
  enum Style : int { select_proper_account = 0, select_any_account = 1, select_any_account_with_balance = 2 };

  struct parameter_type {
    Layout const* layout = nullptr;
    Style style = select_proper_account;
    // The cursor goes to this account, or the next one after it.
    Account_number highlight;
    // Not null.
    Select_account_context* context = nullptr;
    // For the balances of style 2; may be null otherwise.
    Book const* bookptr = nullptr;
  };

  // The table style is row_select or multi_row_select.
  Account_selection_table_base(int x, int y, int w, int h, parameter_type p, Expanding_input_table::Style table_style);

  // Refills the rows from the chart and puts the cursor on the highlighted
  // account, else on the context's.
  void populate(Account_number highlight);

  // Styles 1 and 2 let every account be picked, style 0 proper ones only.
  bool account_is_selectable(Account_description const& a) const;
  bool account_is_selectable(Account_number n) const;

  void draw_non_edit_cell(long row, long column, int x, int y, int w, int h) override;
  void resulting_cursor_position(long row, long column) override;

  long get_account_column() const { return account_column; }

protected:
  // The account of the row; invalid for a row that is not in the table.
  Account_number account_of_row(long row) const;

  Layout const* layout;
  Style style;
  Select_account_context* context;
  Book const* bookptr;
  long account_column = 0;
  long name_column = 1;
  long type_column = 2;
  long shortcut_column = 3;

private:
  // Every column but the balance as wide as the chart's widest text in it
  // and its heading.
  void size_columns_to_chart();
};

class Account_selection_table : public Account_selection_table_base {
public:
  Account_selection_table(int x, int y, int w, int h, parameter_type p);

  bool has_result() const override;
  // The account under the cursor when it may be picked, else invalid.
  Account_number get_result() const;
};

class Multi_account_selection_table : public Account_selection_table_base {
public:
  Multi_account_selection_table(int x, int y, int w, int h, parameter_type p);

  bool has_result() const override;
  // The selected accounts that may be picked, in number order.
  std::vector<Account_description> get_result() const;
};

}  // namespace quorix
