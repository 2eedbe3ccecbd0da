/*
 * Fills the grid from the journal and keeps its cursor in the caller's context. The constructor
 * fixes the columns from the context; display() then builds the rows for those columns and places
 * the cursor, and resulting_cursor_position writes the cell it is given back to the context, where
 * it outlives the grid.
 */
#include "ravnbok_gui/reports/account_sheet_table.hpp"

#include <utility>

#include "quorix/u8string.hpp"
#include "ravnbok_gui/reports/report_grid.hpp"

namespace quorix {

// The base class needs the column count before sheet_columns exists, so a temporary set of columns
// is built from the same context. The menu items point at the member actions, not at the
// parameters, which are moved from and gone once construction ends.
Account_sheet_table::Account_sheet_table(int x, int y, int w, int h, Book const& book_,
                                         std::function<void()> show_postings_action_,
                                         std::function<void()> show_files_action_,
                                         Account_sheet_panel_context& context_)
    : General_display_table(x, y, w, h, static_cast<long>(Account_sheet_columns(context_).formats.size()),
                            row_select),
      book(book_),
      show_postings_action(std::move(show_postings_action_)),
      show_files_action(std::move(show_files_action_)),
      context(context_),
      sheet_columns(context_),
      show_postings_item(as_charptr(u8"&Vis samhørende posteringer"), &show_postings_action),
      show_files_item(as_charptr(u8"Vis &bilagsfiler"), &show_files_action)
{
  set_report_columns(*this, sheet_columns.formats, false);
}

Account_sheet_table::~Account_sheet_table() = default;

void Account_sheet_table::display()
{
  // The cursor's cell is worked out here, before show_rows replaces the rows, and stays readable
  // after sheet.rows has been moved away.
  auto sheet = account_sheet_rows(book, context, sheet_columns);
  show_rows(std::move(sheet.rows), sheet.widest);
  if (rows() == 0)
    cursor_home();
  else
    cursor_to(sheet.cursor.row, sheet.cursor.column);
}

Transaction_or_invoice_number Account_sheet_table::get_selected_transaction_number() const
{
  auto const cursor = get_cursor_position();
  if (cursor.row < 0 || cursor.row >= rows() || cursor.column < 0 || cursor.column >= cols())
    return {};
  // Read from the voucher number column whichever column the cursor is in, so any cell of a row
  // selects its voucher.
  return Transaction_or_invoice_number(get_canonical(cursor.row, sheet_columns.transaction_number_column, true));
}

Popup_menu Account_sheet_table::build_context_menu(rc_pair, Selection)
{
  Popup_menu menu;
  if (show_postings_action) menu.push_back(show_postings_item);
  if (show_files_action) menu.push_back(show_files_item);
  menu.add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

void Account_sheet_table::resulting_cursor_position(long row, long column)
{
  context.row = row;
  context.column = column;
}

// The empty actions drop both voucher items from the menu, and the size hardly matters for a
// hidden grid.
Invisible_account_sheet_table::Invisible_account_sheet_table(Book const& book, Account_sheet_panel_context& context)
    : Account_sheet_table(0, 0, 300, 200, book, {}, {}, context)
{
  hide();
}

Invisible_account_sheet_table::~Invisible_account_sheet_table() = default;

}  // namespace quorix
