// The lines of the invoice being written, as a read-only list inside the
// invoice dialogues: text, income account, VAT code and amount before VAT.
// It shows the dialogue's own vector, refilled on update_table(), and its
// right-click menu edits, moves up and deletes the line under the cursor
// through the dialogue's actions.
#pragma once

#include <functional>
#include <vector>

#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/popup_menu.hpp"

namespace quorix {

class Book;

class Invoice_item_table : public General_display_table {
public:
  // The lines are the caller's and must outlive the table.
  Invoice_item_table(int x, int y, int w, int h, Book const& book, std::vector<Invoice_item> const& items,
                     std::function<void()> edit, std::function<void()> move_up, std::function<void()> remove);

  void update_table();
  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  std::vector<Invoice_item> const& items;
  std::function<void()> edit_action;
  std::function<void()> move_up_action;
  std::function<void()> delete_action;
  Popup_menu_item edit_item;
  Popup_menu_item move_up_item;
  Popup_menu_item delete_item;
};

}  // namespace quorix
