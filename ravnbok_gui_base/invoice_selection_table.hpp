// The invoices and credit notes with their open balances as a list: the
// rows are the owner's, already filtered and ordered, and the cursor goes to
// the invoice the owner's context remembers. The right-click menu offers the
// owner's actions on the invoice under the cursor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_gui_base/invoices_panel_context.hpp"
#include "ravnbok_gui_base/popup_menu.hpp"
#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class Book;

class Invoice_selection_table : public Selection_table_base {
public:
  struct parameter_type {
    Book const* book = nullptr;
    // The owner's rows, never copied: the table shows them as they were at
    // the last update().
    std::vector<Invoice_balance> const* invoices = nullptr;
    Invoices_panel_context* context = nullptr;
    // Each may be empty; a menu entry is offered only for a set action.
    std::function<void()> vouchers_action;
    std::function<void()> customer_action;
    std::function<void()> customer_account_action;
    bool update_at_once = false;
  };

  Invoice_selection_table(int x, int y, int w, int h, parameter_type p);

  // Refills the rows from the owner's list.
  void update();

  // A row under the cursor; an empty list holds no pick.
  bool has_result() const override;
  // A copy of the row under the cursor; the empty record without one.
  Invoice_balance get_result() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  long number_column = 0;
  long customer_column = 1;
  long date_column = 2;
  long due_date_column = 3;
  long total_column = 4;
  long balance_column = 5;
  std::vector<Invoice_balance> const* invoices;
  Invoices_panel_context* context;
  std::function<void()> vouchers_action;
  std::function<void()> customer_action;
  std::function<void()> customer_account_action;
  Popup_menu_item vouchers_item;
  Popup_menu_item customer_account_item;
  Popup_menu_item customer_item;
};

// Every invoice and credit note of the book, the cursor on the first; the
// picked one's number, invalid when the user cancels.
Invoice_number Select_invoice(Book const& book, std::u8string const& title);

}  // namespace quorix
