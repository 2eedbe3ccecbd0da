// The customers as a list: shortcut, name, e-mail, telephone and balance,
// and with all columns also the address lines, CVR number and notes. It is
// the list the customer fields pick from and the table of the customers
// view, which turns on its extra columns and its right-click actions
// through the parameters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_gui_base/popup_menu.hpp"
#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class Book;

class Customer_table : public Selection_table_base {
public:
  static constexpr int number_columns_all = 12;
  static constexpr int number_columns_condensed = 5;

  struct parameter_type {
    // Not owned; the rows, in this order, read again at every update_table.
    std::vector<Customer> const* customers = nullptr;
    // Not owned; the balances' source.
    Book const* book = nullptr;
    // No editing or deleting in the right-click menu.
    bool read_only = true;
    bool all_columns = false;
    std::function<void()> show_action;
    std::function<void()> edit_action;
    std::function<void()> delete_action;
    std::function<void()> show_invoices_action;
    std::function<void()> show_account_action;
    Expanding_input_table::Style style = row_select;
  };

  Customer_table(int x, int y, int w, int h, parameter_type const& p);

  // The rows anew from the vector, the cursor on the row.
  void update_table(long row);
  // The customers of the selected rows, first to last.
  std::vector<Customer> get_result() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  // Without the focus, which the constructor must not take: before the
  // window is shown that would leave no group current to build into.
  void fill();

  parameter_type p;
  Popup_menu_item show_item;
  Popup_menu_item edit_item;
  Popup_menu_item delete_item;
  Popup_menu_item delete_all_item;
  Popup_menu_item show_invoices_item;
  Popup_menu_item show_account_item;
  long shortcut = -1;
  long name = -1;
  long email = -1;
  long phone = -1;
  long balance = -1;
  long address1 = -1;
  long address2 = -1;
  long address3 = -1;
  long address4 = -1;
  long cvr = -1;
  long note1 = -1;
  long note2 = -1;
};

// The book's customers by shortcut in a modal list; the chosen customer, or
// the empty customer when the user cancels or the list is empty.
Customer Select_customer(Book const& book, std::u8string const& title);

}  // namespace quorix
