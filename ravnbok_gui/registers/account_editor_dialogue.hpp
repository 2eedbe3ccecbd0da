// The form in which the user creates an account of the chart or changes one:
// number, name, type, shortcuts, VAT code, sum range, balance in the daybook
// and the standard-chart (ERST) number. Saving checks the fields in the
// form's order, names the first one in error and gives it the focus; the
// book applies the chart's own rules and saves the chart. Nothing changes
// the book until a save succeeds.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <gsl/pointers>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/registers/account_editor_rules.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/erst_account_number_input_field.hpp"
#include "ravnbok_gui_base/fl_button.hpp"

class Fl_Menu_;

namespace quorix {

class Book;
class Label;

class Edit_account_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* error_title = u8"Fejl ved redigering af konto";

  // An invalid number makes a new account. *result, when given, holds the
  // number given and, after a save, the saved account's number.
  Edit_account_dialogue(Book& book, std::u8string const& title, Account_number account, Account_number* result,
                        bool allow_type_change);
  ~Edit_account_dialogue() override;

  // The save button: checks, saves and closes, or shows why not.
  void ok_button_handler();

  static void deactivate_all(gsl::not_null<Fl_Menu_*> menu);
  static void activate_menu_item(gsl::not_null<Fl_Menu_*> menu, int index);
  static void deactivate_menu_item(gsl::not_null<Fl_Menu_*> menu, int index);

  any_input_field* number_input() const { return number_field; }
  any_input_field* name_input() const { return name_field; }
  Fl_Choice* type_input() const { return type_choice; }
  any_input_field* shortcuts_input() const { return shortcuts_field; }
  any_input_field* vat_code_input() const { return vat_code_field; }
  any_input_field* sum_from_input() const { return sum_from_field; }
  FLButton<Fl_Check_Button>* balance_input() const { return balance_check; }
  erst_account_number_input_field* erst_input() const { return erst_field; }
  Label* erst_name_label() const { return erst_name; }

private:
  Account_form read_form() const;
  void focus_on(Account_field field);

  Book& book;
  Account_description account;
  bool edit;
  Account_number* result;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
  any_input_field* number_field = nullptr;
  any_input_field* name_field = nullptr;
  Fl_Choice* type_choice = nullptr;
  any_input_field* shortcuts_field = nullptr;
  any_input_field* vat_code_field = nullptr;
  any_input_field* sum_from_field = nullptr;
  FLButton<Fl_Check_Button>* balance_check = nullptr;
  erst_account_number_input_field* erst_field = nullptr;
  Label* erst_name = nullptr;
};

}  // namespace quorix
