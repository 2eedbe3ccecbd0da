// The journal view ("Posteringsjournal"): every posted entry of the open
// book in one of five orders, amounts signed or split into debit and
// credit, and jumps from the cursor's row to its voucher files, its
// account sheet or its invoice. It only reads the book. What it remembers
// between two showings lives in the main window's context.
#pragma once

#include <functional>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/registers/journal_model.hpp"
#include "ravnbok_gui_base/dropdown_selector.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Journal;
class Journal_table;

// The other views the journal opens. Showing one replaces the journal, so
// each request runs after the current event.
struct Journal_requests {
  std::function<void(Transaction_or_invoice_number)> show_vouchers;
  std::function<void(Account_number)> show_account;
  std::function<void(Invoice_number)> show_invoice;
};

class Journal_panel : public Panel {
public:
  using Order_selector = Dropdown_selector<Journal_panel_context::Sort_order>;

  static constexpr char8_t const* signed_amounts_label = u8"beløb med fortegn (F12)";

  // At the current group's top left, filling it.
  Journal_panel(Journal_requests requests, Book const& book, Journal_panel_context& context);
  ~Journal_panel() override;

  // The order and the amount layout from the controls into the context,
  // then the rows and the titles.
  void update();
  void show_voucher_list();
  void show_account();
  void show_invoice();
  void print() const override;

  Journal_table* get_table() const { return table; }
  Order_selector* get_order_selector() const { return order; }
  FLButton<Fl_Check_Button>* get_signed_amounts_check() const { return signed_amounts; }

private:
  void make_table(int x, int y, int w, int h);
  void set_titles();

  Journal_requests requests;
  Book const& book;
  Journal const& journal;
  Journal_panel_context& context;
  std::function<void()> show_voucher_list_action;
  std::function<void()> show_account_action;
  std::function<void()> show_invoice_action;
  std::function<void()> update_action;
  Journal_table* table = nullptr;
  Order_selector* order = nullptr;
  FLButton<Fl_Check_Button>* signed_amounts = nullptr;
};

}  // namespace quorix
