// The invoice list ("Fakturaer/Kreditnotaer"): the book's invoices and
// credit notes with their open balances in one of five orders, settled ones
// only when asked for, and jumps from the chosen invoice to its voucher
// files, its customer's account sheet or its customer. It only reads the
// book; what it remembers between two showings lives in the main window's
// context.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui_base/dropdown_selector.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/invoices_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Invoice_selection_table;

// The other views the list opens. Showing one replaces the list, so each
// request runs after the current event.
struct Invoices_panel_requests {
  std::function<void(Transaction_or_invoice_number)> show_vouchers;
  std::function<void(std::string const& uuid)> show_customer_account;
  std::function<void(std::string const& uuid)> show_customer;
};

class Invoices_panel : public Panel {
public:
  using Order_selector = Dropdown_selector<Invoices_panel_context::Sort_order>;

  static constexpr char8_t const* settled_label = u8"Vis også &udlignede fakturaer/kreditnotaer";

  // At the current group's top left, filling it.
  Invoices_panel(Invoices_panel_requests requests, Book const& book, Invoices_panel_context& context);
  // Remembers the invoice under the cursor for the next showing.
  ~Invoices_panel() override;

  // The order and the filter from the controls into the context, then the
  // rows, the cursor on the context's invoice, and the print headings.
  void update();
  void show_vouchers();
  void show_customer_account();
  void show_customer();
  void print() const override;

  Invoice_selection_table* get_table() const { return table; }
  Order_selector* get_order_selector() const { return order; }
  FLButton<Fl_Check_Button>* get_settled_check() const { return settled; }
  std::vector<Invoice_balance> const& get_rows() const { return rows; }

private:
  // The one invoice chosen; nothing when the list holds no single pick.
  bool chosen(Invoice_balance& row) const;

  Invoices_panel_requests requests;
  Book const& book;
  Invoices_panel_context& context;
  std::vector<Invoice_balance> rows;
  std::function<void()> update_action;
  std::function<void()> show_vouchers_action;
  std::function<void()> show_customer_account_action;
  std::function<void()> show_customer_action;
  Invoice_selection_table* table = nullptr;
  Order_selector* order = nullptr;
  FLButton<Fl_Check_Button>* settled = nullptr;
};

}  // namespace quorix
