// Prints the account sheets of a range of accounts over a period in one
// go: one sheet per account with postings, into one printer job or one PDF
// file, each laid out as the account sheet view prints it. It reads the
// book and changes nothing.
#pragma once

#include <FL/Fl_Check_Button.H>

#include <functional>
#include <string>
#include <vector>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Book;
class Invisible_account_sheet_table;
class Text_printer;
class account_number_input_field;

// Fills the sheet of each account in turn into the hidden table, under the
// headings of the account sheet view, and prints it into the printer: each
// sheet on pages of its own. The table's context gives period and layout.
void print_account_sheets(Book const& book, std::vector<Account_number> const& accounts,
                          Invisible_account_sheet_table& table, Account_sheet_panel_context& context,
                          Text_printer& printer);

class Print_account_sheets_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* error_title = u8"Kontokort kunne ikke udskrives";

  // From the chart's first to its last proper account over the book's
  // whole period, in debit and credit columns.
  Print_account_sheets_dialogue(Book const& book, std::u8string const& title);
  ~Print_account_sheets_dialogue() override;

  // Colours the fields by their validity.
  void update();
  // Asks for the printer or PDF file and prints; the dialogue closes unless
  // the fields are refused or the printing fails, which is shown.
  void print();

  account_number_input_field* from_account_input() const { return from_account; }
  account_number_input_field* to_account_input() const { return to_account; }
  interpreted_input_field<Simple_date>* from_date_input() const { return from_date; }
  interpreted_input_field<Simple_date>* to_date_input() const { return to_date; }
  FLButton<Fl_Check_Button>* signed_check() const { return signed_box; }

private:
  void print_sheets();

  Book const& book;
  Account_sheet_panel_context context;
  account_number_input_field* from_account = nullptr;
  account_number_input_field* to_account = nullptr;
  interpreted_input_field<Simple_date>* from_date = nullptr;
  interpreted_input_field<Simple_date>* to_date = nullptr;
  FLButton<Fl_Check_Button>* signed_box = nullptr;
  Invisible_account_sheet_table* table = nullptr;
  std::function<void()> close_action;
  std::function<void()> print_action;
  std::function<void()> update_action;
};

}  // namespace quorix
