// The customer account sheet view: a customer field and, for the customer
// chosen there, every posting on their invoices and credit notes with the
// running balance. From the posting under the cursor the user asks the main
// window for that voucher's postings or voucher files. The chosen customer
// lives on in the main window's context.
#pragma once

#include <functional>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Customer_display_and_input;
struct Customer;

class Customer_account_sheet_table : public General_display_table {
public:
  Customer_account_sheet_table(int x, int y, int w, int h, Book const& book,
                               std::function<void()> show_transactions_action,
                               std::function<void()> show_vouchers_action);

  void update(Customer const& customer);
  // The voucher number of the cursor's row; invalid when the cursor is on
  // no row.
  Transaction_or_invoice_number get_selected_transaction_number() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  Book const& book;
  std::function<void()> show_transactions_action;
  std::function<void()> show_vouchers_action;
  long voucher_column = 1;
  Popup_menu_item show_transactions_item;
  Popup_menu_item show_vouchers_item;
};

// What the view asks of the main window, with the voucher or invoice number
// under the cursor. Each runs after the current event: it replaces this view.
struct Customer_account_sheet_requests {
  std::function<void(Transaction_or_invoice_number)> show_journal;
  std::function<void(Transaction_or_invoice_number)> show_vouchers;
};

class Customer_account_sheet_panel : public Panel {
public:
  static constexpr char8_t const* hint_label = u8"Flere funktioner i menutasten/højre musetast";

  Customer_account_sheet_panel(Customer_account_sheet_requests requests, Book const& book,
                               Customer_account_sheet_context& context);
  ~Customer_account_sheet_panel() override;

  // The sheet of the customer the field names.
  void update();
  void show_transactions_handler();
  void show_vouchers_handler();

  void print() const override;

  Customer_account_sheet_table* get_table() const { return table; }
  Customer_display_and_input* get_customer_field() const { return customer_field; }

private:
  void post(std::function<void(Transaction_or_invoice_number)> const& request);

  Customer_account_sheet_requests requests;
  Book const& book;
  Customer_account_sheet_context& context;
  Customer_account_sheet_table* table = nullptr;
  Customer_display_and_input* customer_field = nullptr;
  std::function<void()> update_action;
  std::function<void()> show_transactions_action;
  std::function<void()> show_vouchers_action;
};

}  // namespace quorix
