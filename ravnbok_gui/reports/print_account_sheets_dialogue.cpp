/*
 * Lets the user choose a range of accounts, a period and an amount layout, and prints a sheet for
 * each account found. print() calls print_sheets(), which reads the fields into context, checks
 * the dates, asks for a printer and builds a table on that context. print_account_sheets() then
 * changes the account in the same context for each sheet, so table and loop must share one context
 * object. Errors travel as exceptions up to print(), which shows them.
 */
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"

#include <exception>
#include <stdexcept>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/account_sheet_rules.hpp"
#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Print_account_sheets_dialogue::Print_account_sheets_dialogue(Book const& book_, std::u8string const& title)
    : Dialogue_window(9, title, true, -1),
      book(book_),
      close_action([this] { hide(); }),
      print_action([this] { print(); }),
      update_action([this] { update(); })
{
  Widget_factory const f;
  auto const& layout = book.cget_layout();
  Place place;
  place.next_line();
  f.create<Label>(&place, f.general(), f.bh(), u8"Fra konto:");
  from_account = f.create<account_number_input_field>(&place, f.general(), f.bh(), layout, u8"Vælg konto",
                                                      &update_action);
  place.next_line();
  f.create<Label>(&place, f.general(), f.bh(), u8"Til konto:");
  to_account = f.create<account_number_input_field>(&place, f.general(), f.bh(), layout, u8"Vælg konto",
                                                    &update_action);
  place.next_line();
  f.create<Label>(&place, f.general(), f.bh(), u8"Fra dato:");
  from_date = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  place.next_line();
  f.create<Label>(&place, f.general(), f.bh(), u8"Til dato:");
  to_date = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  place.next_line();
  signed_box = f.create<FLButton<Fl_Check_Button>>(&place, f.wide(), f.bh(), u8"beløb med fortegn (F12)",
                                                   &update_action, FL_F + 12);
  place.next_line().next_line();
  f.create<Cancel_button>(&place, f.general(), f.bh(), &close_action);
  f.create<Return_button>(&place, f.general(), f.bh(), u8"Udskriv (Enter)", &print_action);
  end();

  from_account->set_value(layout.first_proper_account().to_u8string());
  to_account->set_value(layout.last_proper_account().to_u8string());
  from_date->set_value(book.get_date_from().iso_u8string());
  to_date->set_value(book.get_date_to().iso_u8string());
  // Colours the preset values at once, before the user has touched a field.
  update();
}

Print_account_sheets_dialogue::~Print_account_sheets_dialogue() = default;

void Print_account_sheets_dialogue::update()
{
  general_callbacks::auto_colour(from_account);
  general_callbacks::auto_colour(to_account);
  general_callbacks::auto_colour(from_date);
  general_callbacks::auto_colour(to_date);
}

void Print_account_sheets_dialogue::print()
{
  try {
    print_sheets();
    // Reached also when the user gives no printer, as print_sheets() then returns normally; an
    // exception skips it and keeps the window open for another try.
    hide();
  } catch (std::exception const& e) {
    logging::Log_debug() << "Print_account_sheets_dialogue::print: " << e.what();
    alert(error_title, u8"Fejl ved udskrift af kontokort:\n" + string_to_u8string(e.what()));
  }
}

void Print_account_sheets_dialogue::print_sheets()
{
  auto const first = from_account->get_interpreted_value();
  auto const last = to_account->get_interpreted_value();
  context.date_from = from_date->get_interpreted_value();
  context.date_to = to_date->get_interpreted_value();
  context.signed_amounts = signed_box->value() != 0;
  // Both dates are tested before the printer is asked for, so the user does not make that choice
  // in vain over a wrong date.
  if (!context.date_from.is_valid()) throw std::runtime_error("\"Fra dato\" er ikke valid");
  if (!context.date_to.is_valid()) throw std::runtime_error("\"Til dato\" er ikke valid");
  auto const accounts = accounts_to_print(book, first, last);

  auto printer = Text_printer::user_select_pdf_or_printer(look_and_feel.print_width_chars, Text_printer::landscape);
  if (!printer) return;
  // The columns follow the check box as it is now.
  begin();
  // A table is here already when an earlier attempt failed after making it and the window stayed
  // open. It is replaced, not reused, as its columns were set for the check box of that attempt.
  if (table) remove_widget(this, &table);
  table = add_widget<Invisible_account_sheet_table>(book, context);
  end();
  print_account_sheets(book, accounts, *table, context, *printer);
}

void print_account_sheets(Book const& book, std::vector<Account_number> const& accounts,
                          Invisible_account_sheet_table& table, Account_sheet_panel_context& context,
                          Text_printer& printer)
{
  auto const& layout = book.cget_layout();
  for (auto const& number : accounts) {
    logging::Log_debug() << "print account sheet " << number << " printing, context.account is " << number;
    // The table is told its account only through the context, so this must be set before display()
    // fills the sheet.
    context.account = number;
    // Headings are added to those present; without the clearing, a second sheet would carry the
    // first account's headings as well.
    table.clear_print_headings();
    for (auto const& heading : account_sheet_print_headings(layout.get_account_description(number),
                                                             context.date_from, context.date_to,
                                                             book.get_book_name()))
      table.add_print_heading(heading);
    table.display();
    // The same printer object takes every sheet, which keeps the whole range in one job or file.
    table.print(printer, u8"");
  }
}

}  // namespace quorix
