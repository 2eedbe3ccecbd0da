// The read-only grid of the result and balance report: the chart in number
// order with each account's movement and balance for the context's period,
// headings and totals, under the context's display flags. Its columns are
// fixed when it is built: a change of signed amounts or hidden movement
// needs a new grid. The account under the cursor is written back to the
// context as the user moves.
#pragma once

#include <functional>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Balance_table : public General_display_table {
public:
  // The book and the context must outlive the grid.
  Balance_table(int x, int y, int w, int h, Book const& book, Balance_table_context& context,
                std::function<void()> show_account_action);
  ~Balance_table() override;

  // The report as the book has it now; the cursor goes back to the
  // remembered account, or the next one shown after it.
  void populate_table();

  // The account of the cursor's row; invalid on a heading, total or blank
  // row.
  Account_number selected_account() const { return context.cursor_account; }

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void resulting_cursor_position(long row, long column) override;

private:
  Book const& book;
  Balance_table_context& context;
  std::function<void()> show_account_action;
  Balance_columns report_columns;
  Popup_menu_item show_account_item;
};

}  // namespace quorix
