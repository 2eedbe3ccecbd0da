// The read-only grid of one account sheet: the postings of the context's
// account over its period with a running balance, signed or split into
// debit and credit, optionally beside a compare account's entries. Its
// columns are fixed when it is built; a change of the amount layout or the
// compare account needs a new grid.
#pragma once

#include <functional>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Account_sheet_table : public General_display_table {
public:
  // The book and the context must outlive the grid; either action may be
  // empty, and its menu item is then left out.
  Account_sheet_table(int x, int y, int w, int h, Book const& book, std::function<void()> show_postings_action,
                      std::function<void()> show_files_action, Account_sheet_panel_context& context);
  ~Account_sheet_table() override;

  // The sheet as the journal has it now; the cursor goes back to its cell
  // when that still exists.
  void display();

  // The voucher of the cursor's row; invalid on the opening row or when
  // there is no row.
  Transaction_or_invoice_number get_selected_transaction_number() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void resulting_cursor_position(long row, long column) override;

  Account_sheet_columns const& get_columns() const { return sheet_columns; }

private:
  Book const& book;
  std::function<void()> show_postings_action;
  std::function<void()> show_files_action;
  Account_sheet_panel_context& context;
  Account_sheet_columns sheet_columns;
  Popup_menu_item show_postings_item;
  Popup_menu_item show_files_item;
};

// A sheet that is filled and printed but never shown: the printout of a
// range of accounts fills one account after another into it.
class Invisible_account_sheet_table : public Account_sheet_table {
public:
  Invisible_account_sheet_table(Book const& book, Account_sheet_panel_context& context);
  ~Invisible_account_sheet_table() override;
};

}  // namespace quorix
