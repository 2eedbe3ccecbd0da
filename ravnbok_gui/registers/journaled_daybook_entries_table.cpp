/*
 * Shows the posted daybook entries in the list's own order and keeps the cursor's row in the
 * context. The constructor does the whole fill: columns, rows, bounds, then the cursor; there is
 * no later refill. Row numbers therefore equal positions in the list, which is what the menu's
 * jump relies on.
 */
#include "ravnbok_gui/registers/journaled_daybook_entries_table.hpp"

#include <utility>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_model.hpp"
#include "ravnbok_gui/table_columns.hpp"

namespace quorix {

Journaled_daybook_entries_table::Journaled_daybook_entries_table(int x, int y, int w, int h,
                                                                 std::vector<Journaled_daybook_entry> const& entries,
                                                                 std::function<void()> show_journal,
                                                                 Journaled_daybook_entries_panel_context& context_)
    : General_display_table(x, y, w, h, static_cast<long>(journaled_daybook_entries_columns().size()), display_only),
      show_journal_action(std::move(show_journal)),
      context(context_),
      show_journal_item(as_charptr(u8"&Vis samhørende posteringer"), &show_journal_action)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  set_columns(*this, journaled_daybook_entries_columns());
  // The context is read before any cursor move reports into it.
  auto const remembered = context.row;
  show_rows(referred_rows(entries, [](Journaled_daybook_entry const& entry,
                                      Table_row& row) { row = journaled_daybook_entry_row(entry); }),
            journaled_daybook_entries_bounds(entries));
  cursor_home();
  // Sets the row anew after cursor_home, which may have reported the first row. A remembered 40 in
  // a list of 30 becomes 29; in an empty list it becomes 0 and no cursor is placed.
  context.row = clamped_row(remembered, rows());
  if (rows() > 0) cursor_to(context.row, 0);
}

// The selection is not used: the jump takes its row from the context, which follows the cursor.
Popup_menu Journaled_daybook_entries_table::build_context_menu(rc_pair, Selection)
{
  Popup_menu menu;
  menu.push_back(show_journal_item).add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

void Journaled_daybook_entries_table::resulting_cursor_position(long row, long column)
{
  // A position outside the cells is ignored, so the context keeps the last real row.
  if (row < 0 || row >= rows() || column < 0 || column >= cols()) return;
  context.row = row;
}

}  // namespace quorix
