// The account sheet view ("Kontokort"): one account's postings over a
// period, with a strip of controls below to choose the account, the period,
// signed or debit and credit amounts and an account to compare with, to
// step to the next or previous account with postings, and to go from the
// cursor's row to its voucher in the journal or to its voucher files. It
// reads the book and changes nothing; what it must remember lives in the
// main window's context.
#pragma once

#include <functional>

#include <FL/Fl_Check_Button.H>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Account_sheet_table;
class Book;
class Label;
class account_number_input_field;

// What the view asks of the main window; each request runs after the
// current event, because carrying it out removes this view.
struct Account_sheet_requests {
  std::function<void(Transaction_or_invoice_number)> show_journal;
  std::function<void(Transaction_or_invoice_number)> show_vouchers;
};

class Account_sheet_panel : public Panel {
public:
  // At the current group's top left, filling it: the context's account and
  // period, or on a first visit the first proper account from the book's
  // first day to today.
  Account_sheet_panel(Book const& book, Account_sheet_requests requests, Account_sheet_panel_context& context);
  ~Account_sheet_panel() override;

  int handle(int event) override;
  void print() const override;

  // The controls into the context, then the sheet anew.
  void update();
  // "+" and "-".
  void next_account_handler();
  void previous_account_handler();
  // A new account in the field: a new sheet of it, with the period, flags
  // and compare account of the controls.
  void account_selection_handler();
  // "h&ele året": the book's whole period.
  void expand_button_handler();
  // The voucher of the cursor's row in the journal, or its voucher files.
  void show_transactions_handler();
  void show_vouchers_handler();

  Account_sheet_table* get_table() const { return table; }
  account_number_input_field* account_input() const { return account_field; }
  interpreted_input_field<Simple_date>* from_input() const { return from_field; }
  interpreted_input_field<Simple_date>* to_input() const { return to_field; }
  FLButton<Fl_Check_Button>* compare_check() const { return compare_box; }
  account_number_input_field* compare_input() const { return compare_field; }
  FLButton<Fl_Check_Button>* signed_check() const { return signed_box; }
  Label* account_name() const { return account_name_label; }
  Label* compare_name() const { return compare_name_label; }

private:
  void make_table(int x, int y, int w, int h);
  void make_controls(int x, int y, int w, int h);
  void step(bool forward);
  void set_window_heading();
  void set_print_headings();

  Book const& book;
  Account_sheet_requests requests;
  Account_sheet_panel_context& context;
  Account_description account;
  Account_sheet_table* table = nullptr;
  account_number_input_field* account_field = nullptr;
  Label* account_name_label = nullptr;
  interpreted_input_field<Simple_date>* from_field = nullptr;
  interpreted_input_field<Simple_date>* to_field = nullptr;
  FLButton<Fl_Check_Button>* compare_box = nullptr;
  account_number_input_field* compare_field = nullptr;
  Label* compare_name_label = nullptr;
  FLButton<Fl_Check_Button>* signed_box = nullptr;
  std::function<void()> update_action;
  std::function<void()> previous_account_action;
  std::function<void()> next_account_action;
  std::function<void()> expand_button_action;
  std::function<void()> show_transactions_action;
  std::function<void()> show_vouchers_action;
};

}  // namespace quorix
