/*
 * Fills the grid of voucher files and turns the cursor or the selection back into records. A fill
 * copies the book's list into records and makes one row for each, so a row number is also an index
 * into records, and the lookups rely on that. The context handed in carries the cursor between
 * showings: a fill reads it, and a reported cursor move writes it. The right-click menu runs the
 * actions given at construction.
 */
#include "ravnbok_gui/registers/vouchers_table.hpp"

#include <algorithm>
#include <utility>

#include <FL/Enumerations.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

Vouchers_table::Vouchers_table(int x, int y, int w, int h, Book const& book_, Vouchers_table_context& context_,
                               std::function<void()> show, std::function<void()> rename,
                               std::function<void()> export_selected)
    : Expanding_input_table(x, y, w, h, number_columns, display_only),
      book(book_),
      context(context_),
      show_action(std::move(show)),
      rename_action(std::move(rename)),
      export_selected_action(std::move(export_selected)),
      show_item(as_charptr(u8"&Vis fil"), &show_action),
      rename_item(as_charptr(u8"O&mdøb fil"), &rename_action),
      export_item(as_charptr(u8"&Eksportér fil"), &export_selected_action),
      export_selected_item(as_charptr(u8"&Eksportér valgte filer"), &export_selected_action)
{
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  set_column_data(transaction_number_column, u8"bilags-", u8"nummer", FL_ALIGN_RIGHT, 8, nullptr, 0);
  set_column_data(filename_column, u8"filnavn", u8"", FL_ALIGN_LEFT, -25, nullptr, 0);
  update_table();
}

void Vouchers_table::update_table()
{
  // A copy, since resulting_cursor_position() overwrites the context: a move reported during the
  // fill would otherwise lose the requested voucher or the remembered cell.
  auto const remembered = context;
  auto const& list = book.cget_vouchers().get_list();
  records.assign(list.begin(), list.end());
  // With voucher numbers 4, 7, 7 in the list, a request for 7 gives row 1; a voucher without files
  // leaves -1.
  long target = -1;
  if (remembered.transaction_number.is_valid()) {
    auto const found = std::ranges::find(records, remembered.transaction_number, &Voucher_record::transaction_number);
    if (found != records.end()) target = static_cast<long>(found - records.begin());
  }
  show_rows(referred_rows(records, [](Voucher_record const& record, Table_row& row) {
    row[std::size_t{transaction_number_column}].text = record.transaction_number.to_u8string();
    row[std::size_t{filename_column}].text = record.filename;
  }));
  fit_columns();
  cursor_home();
  // The remembered cell counts only when no voucher is requested. A request that finds nothing
  // leaves the cursor at home.
  if (rows() > 0) {
    if (!remembered.transaction_number.is_valid())
      cursor_to(remembered.row, remembered.column);
    else if (target >= 0)
      cursor_to(target, 0);
  }
  take_focus();
}

Voucher_record Vouchers_table::get_record_at_cursor() const
{
  // The cursor itself, not the last position an event reported: a fill that
  // put it on a requested voucher reports nothing.
  long const row = get_selected_area().selected_row();
  if (row < 0 || row >= static_cast<long>(records.size())) return {};
  return records[static_cast<std::size_t>(row)];
}

std::set<Voucher_record> Vouchers_table::get_selected() const
{
  // Being a set, this gives the records in their own order, not the order of the rows, and equal
  // records once.
  std::set<Voucher_record> selected;
  auto const selection = get_selected_area();
  if (selection.empty()) return selected;
  for (long row : selection.row_range())
    if (row >= 0 && row < static_cast<long>(records.size())) selected.insert(records[static_cast<std::size_t>(row)]);
  return selected;
}

Popup_menu Vouchers_table::build_context_menu(rc_pair, Selection selection)
{
  Popup_menu menu;
  menu.push_back(show_item);
  // Both export entries run the same action on the selection; only their wording differs. Renaming
  // is offered for a single row only.
  if (selection.is_in_single_row()) {
    if (rename_action) menu.push_back(rename_item);
    menu.push_back(export_item);
  } else {
    menu.push_back(export_selected_item);
  }
  menu.add_divider();
  return menu.push_back(select_all_item).push_back(copy_item);
}

void Vouchers_table::resulting_cursor_position(long row, long column)
{
  // As long as the number is valid a fill ignores row and column, so it must be cleared for the
  // next fill to return to this cell.
  context.transaction_number = {};
  context.row = row;
  context.column = column;
}

bool Vouchers_table::local_print_handler()
{
  print();
  return true;
}

}  // namespace quorix
