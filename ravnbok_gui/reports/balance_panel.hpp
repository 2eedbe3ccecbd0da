// The result and balance view: the report for a period under five display
// flags, with the period and flags in a strip of controls below. From it
// the user opens an account's sheet, copies the report, fills it in one
// keystroke as an auditor wants it (F12) and starts the ERST report (F11).
// Period, flags and cursor live on in the main window's context.
#pragma once

#include <functional>

#include <FL/Fl_Check_Button.H>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Balance_table;
class Book;

// What the view asks of the main window; the request runs after the
// current event, because carrying it out removes this view.
struct Balance_requests {
  std::function<void(Account_number)> show_account;
};

class Balance_panel : public Panel {
public:
  using Check_box = FLButton<Fl_Check_Button>;

  // At the current group's top left, filling it; an empty period is the
  // book's whole year.
  Balance_panel(Book const& book, Balance_requests requests, Balance_table_context& context);
  ~Balance_panel() override;

  // The fields and check boxes into the context, and the report anew; while
  // a date is not valid the report stays as it was.
  void update();
  // "h&ele året".
  void expand_button_handler();
  // The sheet of the account under the cursor; nothing on other rows.
  void show_account_handler();
  // F12: the auditor's setting, then the whole report to the clipboard.
  void set_special();
  void copy_all();
  // F11: the ERST report of the period, after a warning.
  void erst_mapping();
  void print() const override;

  Balance_table* get_table() const { return table; }
  interpreted_input_field<Simple_date>* from_input() const { return from_field; }
  interpreted_input_field<Simple_date>* to_input() const { return to_field; }
  Check_box* show_all_check() const { return show_all_box; }
  Check_box* blank_line_check() const { return blank_line_box; }
  Check_box* hide_text_and_sum_check() const { return hide_text_and_sum_box; }
  Check_box* signed_check() const { return signed_box; }
  Check_box* hide_movement_check() const { return hide_movement_box; }

private:
  void make_table(int x, int y, int w, int h);
  void make_controls(int x, int y, int w, int h);
  void set_print_headings();
  void set_window_heading();

  Book const& book;
  Balance_requests requests;
  Balance_table_context& context;
  Balance_table* table = nullptr;
  interpreted_input_field<Simple_date>* from_field = nullptr;
  interpreted_input_field<Simple_date>* to_field = nullptr;
  Check_box* show_all_box = nullptr;
  Check_box* blank_line_box = nullptr;
  Check_box* hide_text_and_sum_box = nullptr;
  Check_box* signed_box = nullptr;
  Check_box* hide_movement_box = nullptr;
  std::function<void()> update_action;
  std::function<void()> expand_button_action;
  std::function<void()> show_account_action;
  std::function<void()> set_special_action;
  std::function<void()> copy_all_action;
  std::function<void()> erst_mapping_action;
};

}  // namespace quorix
