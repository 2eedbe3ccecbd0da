// The read-only grid of the posted daybook entries: the lines as they were
// typed, in the order they were posted, each with its posting stamp. The
// cursor's row is remembered in the view's context; the right-click menu
// opens the journal on the row's voucher.
#pragma once

#include <functional>
#include <vector>

#include "ravnbok_gui/registers/journaled_daybook_entries_panel_context.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

struct Journaled_daybook_entry;

class Journaled_daybook_entries_table : public General_display_table {
public:
  // Filled at once, the cursor on the remembered row.
  Journaled_daybook_entries_table(int x, int y, int w, int h, std::vector<Journaled_daybook_entry> const& entries,
                                  std::function<void()> show_journal,
                                  Journaled_daybook_entries_panel_context& context);

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void resulting_cursor_position(long row, long column) override;

private:
  std::function<void()> show_journal_action;
  Journaled_daybook_entries_panel_context& context;
  Popup_menu_item show_journal_item;
};

}  // namespace quorix
