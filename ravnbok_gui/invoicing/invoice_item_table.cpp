/*
 * Shows the caller's invoice lines in a four-column table and offers a context menu for them. The
 * table only reads the lines: the menu entries run the caller's actions, and the caller must call
 * update_table() after changing the vector. Columns are set up once in the constructor, and their
 * numbers must match the cells filled in update_table().
 */
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"

#include <string>
#include <utility>

#include <FL/Enumerations.H>

#include "quorix/u8string.hpp"

namespace quorix {
namespace {

constexpr int column_count = 4;
constexpr long text_column = 0;

}  // namespace

Invoice_item_table::Invoice_item_table(int x, int y, int w, int h, Book const&, std::vector<Invoice_item> const& items_,
                                       std::function<void()> edit, std::function<void()> move_up,
                                       std::function<void()> remove)
    : General_display_table(x, y, w, h, column_count, row_select),
      items(items_),
      edit_action(std::move(edit)),
      move_up_action(std::move(move_up)),
      delete_action(std::move(remove)),
      edit_item(as_charptr(u8"&Redigér"), &edit_action),
      move_up_item(as_charptr(u8"Ryk &op"), &move_up_action),
      delete_item(as_charptr(u8"Sle&t"), &delete_action)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  auto const& width = look_and_feel.field_width;
  set_column_data(0, u8"", u8"tekst", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(1, u8"", u8"konto", FL_ALIGN_LEFT, width.account_input, nullptr, 0);
  set_column_data(2, u8"moms-", u8"kode", FL_ALIGN_CENTER, width.vat_code, nullptr, 0);
  set_column_data(3, u8"beløb", u8"u/moms", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_auto_fit_column(text_column);
  update_table();
}

void Invoice_item_table::update_table()
{
  auto rows = referred_rows(items, [](Invoice_item const& item, std::vector<Plain_text_cell>& cells) {
    cells[0].text = item.display_text();
    cells[1].text = item.account_description().get_friendly_display_string();
    cells[2].text = item.product().vat_code;
    cells[3].text = item.amount_less_vat().to_u8string(true);
  });
  // An invoice's few lines: read whole, so that every column knows its
  // widest text.
  auto const widest = every_text(*rows, column_count);
  // The rows are handed over here, so their texts have to be read on the line before.
  show_rows(std::move(rows), widest);
  cursor_home();
}

Popup_menu Invoice_item_table::build_context_menu(rc_pair position, Selection)
{
  Popup_menu menu;
  // An action passed in empty leaves its entry out of the menu.
  if (edit_action) menu.push_back(edit_item);
  // Row 0 has no line above it to change places with; from row 1 on the entry is offered.
  if (move_up_action && position.row > 0) menu.push_back(move_up_item);
  if (delete_action) menu.push_back(delete_item);
  menu.add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

}  // namespace quorix
