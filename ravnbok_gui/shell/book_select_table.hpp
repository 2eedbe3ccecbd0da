// The list of the user's books in the book selection: type-ahead on the
// names, and a right-click menu that opens, backs up or deletes the book
// under the cursor, whichever row was clicked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_gui_base/popup_menu.hpp"
#include "ravnbok_gui_base/simple_selection_table.hpp"

namespace quorix {

class Book_select_table : public Simple_selection_table {
public:
  // Row 0 selected, type-ahead on.
  Book_select_table(int x, int y, int w, int h, std::vector<std::u8string> names, std::function<void()> open_action,
                    std::function<void()> backup_action, std::function<void()> delete_action);

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  std::function<void()> open_action;
  std::function<void()> backup_action;
  std::function<void()> delete_action;
  Popup_menu_item open_item;
  Popup_menu_item backup_item;
  Popup_menu_item delete_item;
};

}  // namespace quorix
