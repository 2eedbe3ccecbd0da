/*
 * Sets up the selection list and its context menu. The constructor keeps its own copies of the
 * three actions, and the menu items point to these copies, so the items work only as long as the
 * table lives.
 */
#include "ravnbok_gui/shell/book_select_table.hpp"

#include <utility>

#include <FL/Enumerations.H>

#include "quorix/u8string.hpp"

namespace quorix {

Book_select_table::Book_select_table(int x, int y, int w, int h, std::vector<std::u8string> names,
                                     std::function<void()> open_action_, std::function<void()> backup_action_,
                                     std::function<void()> delete_action_)
    : Simple_selection_table(x, y, w, h, {.items = names, .preselected = 0, .letter_select = true}),
      open_action(std::move(open_action_)),
      backup_action(std::move(backup_action_)),
      delete_action(std::move(delete_action_)),
      open_item(as_charptr(u8"Åbn regnskabet (Enter)"), 13, &open_action),
      backup_item(as_charptr(u8"Opret &sikkerhedskopi af regnskabet"), 0, &backup_action),
      delete_item(as_charptr(u8"Slet regnskabet (DEL)"), FL_Delete, &delete_action)
{
}

// Both parameters are ignored: the menu is the same for each row, and the actions find their book
// through the selection when they run.
Popup_menu Book_select_table::build_context_menu(rc_pair, Selection)
{
  Popup_menu menu;
  return menu.push_back(open_item).push_back(backup_item).push_back(delete_item);
}

}  // namespace quorix
