/*
 * Fills the journal grid and translates between its cursor and the entries behind it. populate()
 * asks the model for the row order and the cursor's place, installs the row source and column
 * bounds, then moves the cursor; later moves write the entry's sequence number to the context. The
 * selection getters and the right-click menu read their numbers back from the cells' texts.
 */
#include "ravnbok_gui/registers/journal_table.hpp"

#include <utility>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_gui/table_columns.hpp"

namespace quorix {

// The base class needs the column count before the columns member exists, so a temporary
// Journal_columns supplies it. Both are made from the same context flag and therefore agree. The
// menu items keep the addresses of this table's own copies of the actions.
Journal_table::Journal_table(int x, int y, int w, int h, Layout const& layout_, Vouchers const& vouchers_,
                             std::function<void()> show_vouchers, std::function<void()> show_account,
                             std::function<void()> show_invoice, Journal_panel_context& context_)
    : General_display_table(x, y, w, h, static_cast<long>(Journal_columns(context_.signed_amounts).formats.size()),
                            display_only),
      layout(layout_),
      vouchers(vouchers_),
      show_vouchers_action(std::move(show_vouchers)),
      show_account_action(std::move(show_account)),
      show_invoice_action(std::move(show_invoice)),
      context(context_),
      vouchers_item(as_charptr(u8"&Bilagsfiler"), &show_vouchers_action),
      account_item(as_charptr(u8"Vis &konto"), &show_account_action),
      invoice_item(as_charptr(u8"Vis f&aktura"), &show_invoice_action),
      columns(context_.signed_amounts)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  // The text, the account's name and the posting stamp share what the
  // numbers, dates and amounts leave.
  set_columns(*this, columns.formats);
}

void Journal_table::populate(Journal const& journal)
{
  // Must come before the cursor calls below: they can report through resulting_cursor_position and
  // overwrite the remembered entry that decides where the cursor belongs.
  auto view = journal_view_rows(journal, context);
  show_rows(journal_row_source(journal, layout, vouchers, columns, std::move(view.positions)),
            journal_column_bounds(journal, layout, columns));
  cursor_home();
  if (rows() > 0) cursor_to(view.cursor.row, 0);
}

// A row outside the table gives an empty text, so the getters and the menu need no row check of
// their own. With 5 rows, 0 to 4 are read and 5 is not.
std::u8string Journal_table::cell(long row, long column) const
{
  if (row < 0 || row >= rows()) return {};
  return get_canonical(row, column, true);
}

Transaction_or_invoice_number Journal_table::get_top_selected_transaction_number() const
{
  // Takes the top row of a selection that may span several rows, unlike the two getters below,
  // which use its selected row.
  auto const selection = get_selected_area();
  if (selection.empty()) return {};
  return Transaction_or_invoice_number(cell(selection.row_top(), columns.voucher_column));
}

Account_or_invoice_number Journal_table::get_selected_account() const
{
  return Account_or_invoice_number(cell(get_selected_area().selected_row(), columns.account_column));
}

Transaction_or_invoice_number Journal_table::get_selected_invoice() const
{
  return Transaction_or_invoice_number(cell(get_selected_area().selected_row(), columns.voucher_column));
}

Popup_menu Journal_table::build_context_menu(rc_pair, Selection selection)
{
  long const row = selection.selected_row();
  auto const offer = journal_menu_offer(cell(row, columns.account_column), cell(row, columns.voucher_column));
  Popup_menu menu;
  menu.push_back(vouchers_item);
  if (offer.invoice) menu.push_back(invoice_item);
  if (offer.account) menu.push_back(account_item);
  menu.add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

// A position outside the cells leaves the remembered entry alone. A sequence number is kept rather
// than a row, as the same entry has another row in another order.
void Journal_table::resulting_cursor_position(long row, long column)
{
  if (row < 0 || row >= rows() || column < 0 || column >= cols()) return;
  context.post_number = Sequence_number(get_canonical(row, columns.post_column, true));
}

}  // namespace quorix
