#include "ravnbok_gui/reports/balance_table.hpp"

#include <utility>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/report_grid.hpp"

namespace quorix {

Balance_table::Balance_table(int x, int y, int w, int h, Book const& book_, Balance_table_context& context_,
                             std::function<void()> show_account_action_)
    : General_display_table(x, y, w, h, static_cast<long>(Balance_columns(context_).formats.size()), row_select),
      book(book_),
      context(context_),
      show_account_action(std::move(show_account_action_)),
      report_columns(context_),
      show_account_item(as_charptr(u8"Vis &konto"), &show_account_action)
{
  // Setting up the columns leaves the remembered state as it was. The
  // panel fills the table once it has read its fields.
  auto const remembered = context;
  set_report_columns(*this, report_columns.formats, true);
  context = remembered;
}

Balance_table::~Balance_table() = default;

void Balance_table::populate_table()
{
  auto fill = balance_rows(book, context, report_columns);
  show_rows(std::move(fill.rows));
  fit_columns();
  cursor_home();
  if (rows() == 0) return;
  cursor_to(fill.cursor.row, fill.cursor.column);
  // "Vis konto" acts on the row the cursor stands on, also before the user
  // moves it.
  resulting_cursor_position(fill.cursor.row, fill.cursor.column);
}

Popup_menu Balance_table::build_context_menu(rc_pair, Selection selection)
{
  Popup_menu menu;
  if (!selection.empty() && selection.row_top() < rows()) {
    Account_number const account(get_canonical(selection.row_top(), report_columns.account_column, true));
    if (account.is_valid() && book.cget_layout().get_account_description(account).is_proper_account())
      menu.push_back(show_account_item).add_divider();
  }
  return menu.push_back(copy_item).push_back(copy_all_item);
}

void Balance_table::resulting_cursor_position(long row, long column)
{
  // A heading's cell is empty and a total's "*": neither is an account.
  context.cursor_account = Account_number(get_canonical(row, report_columns.account_column, true));
  context.cursor_row = row;
  context.cursor_column = column;
}

}  // namespace quorix
