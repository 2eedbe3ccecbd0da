// The form that switches debtor accounting on for the open book: the debtor
// collective account and the first invoice number, after the company's
// fixed invoice data are complete.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/label.hpp"

namespace quorix {

class Book;
class Layout;

class Activate_debtor_accounting_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* error_title = u8"Aktivering af debitormodul fejlede:";

  // Refuses, before anything is shown, a book that is write-protected or
  // closed. Proposes the chart's debtor account when it has one.
  Activate_debtor_accounting_dialogue(Book& book, std::u8string const& title);
  ~Activate_debtor_accounting_dialogue() override;

  // Takes the typed texts and colours the fields by them. The colours are
  // advice only: the book makes the binding checks on saving.
  void update();
  void ok_button_handler();

  account_number_input_field* account_input() const { return account_field; }
  interpreted_input_field<Invoice_number>* invoice_input() const { return invoice_field; }
  Label* account_name_label() const { return name_label; }

private:
  Book& book;
  Layout const& layout;
  Account_description debtor_account;
  Invoice_number first_invoice_number;
  account_number_input_field* account_field = nullptr;
  interpreted_input_field<Invoice_number>* invoice_field = nullptr;
  Label* name_label = nullptr;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
  std::function<void()> update_action;
};

// Runs the form modally under the title. Refuses, before anything is shown,
// a book that is write-protected or closed.
void run_debtor_activation_dialogue(Book& book, std::u8string const& title);

}  // namespace quorix
