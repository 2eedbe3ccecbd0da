// The grid of the vouchers view: one row per posted voucher file, its
// voucher number and stored name, in the store's order. A fill puts the
// cursor on the first file of a voucher the context asks for, else where it
// was last; the right-click menu shows, renames and exports files.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "ravnbok_engine/vouchers.hpp"
#include "ravnbok_gui/registers/vouchers_panel_context.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Vouchers_table : public Expanding_input_table {
public:
  static constexpr long number_columns = 2;
  static constexpr long transaction_number_column = 0;
  static constexpr long filename_column = 1;

  // Filled at once. Without a rename action the menu offers no rename.
  Vouchers_table(int x, int y, int w, int h, Book const& book, Vouchers_table_context& context,
                 std::function<void()> show, std::function<void()> rename, std::function<void()> export_selected);

  void update_table();
  // The file of the cursor's row; an empty record when there is none.
  Voucher_record get_record_at_cursor() const;
  // The files of every row of the selection.
  std::set<Voucher_record> get_selected() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void resulting_cursor_position(long row, long column) override;
  bool local_print_handler() override;

private:
  Book const& book;
  Vouchers_table_context& context;
  std::vector<Voucher_record> records;
  std::function<void()> show_action;
  std::function<void()> rename_action;
  std::function<void()> export_selected_action;
  Popup_menu_item show_item;
  Popup_menu_item rename_item;
  Popup_menu_item export_item;
  Popup_menu_item export_selected_item;
};

}  // namespace quorix
