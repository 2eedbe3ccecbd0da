// The main window's handlers for the dialogues of the debtor module and the
// account-sheet printout, which their own families build.
#include "ravnbok_gui/shell/main_window.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

void Ravnbok_main_window::record_invoice()
{
  logging::Log_trace() << "record_invoice " << __FILE__ << ":" << __LINE__;
  run_debtor_dialogue(
      "record_invoice",
      u8"Regnskabet er afsluttet!\n"
      u8"Hvis du har glemt at registrere en faktura, må du gøre dette 'manuelt'\n"
      u8"det vil sige i kassekladden og uden om debitormodulet. (Tal med din revisor!)\n"
      u8"I Ravnboks standardkontoplan ('den HELT STORE') findes en hjælpekonto\n"
      u8"til formålet: konto 56001, 'Efterposteringer debitorsystem'\n",
      [this] { run_record_invoice_dialogue(book, general_settings, temporary_settings); });
}

void Ravnbok_main_window::issue_invoice()
{
  logging::Log_trace() << "issue_invoice " << __FILE__ << ":" << __LINE__;
  run_debtor_dialogue("issue_invoice", u8"Regnskabet er afsluttet!\n",
                      [this] { run_new_invoice_dialogue(book, installation_files, general_settings); });
}

void Ravnbok_main_window::print_accounts_handler()
{
  logging::Log_trace() << "print_accounts_handler " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "print_accounts_handler", "book.is_valid()");
  auto title = u8"Ravnbok - " + book.get_book_name() + u8" - Udskriv kontokort fra-til";
  try {
    run_print_account_sheets_dialogue(book, title);
  } catch (std::exception const& e) {
    logging::Log_error() << "print_accounts_handler: " << e.what();
    alert(u8"Ravnbok", e);
  }
}

void Ravnbok_main_window::activate_debtor_accounting()
{
  logging::Log_trace() << "activate_debtor_accounting " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "activate_debtor_accounting", "book.is_valid()");
  oops::precondition(!book.debtor_accounting_is_used(), "activate_debtor_accounting",
                     "!book.debtor_accounting_is_used()");
  leave_current_view();
  if (book.is_read_only()) {
    alert(u8"Regnskabet er skrivebeskyttet!");
  } else if (book.is_closed()) {
    alert(u8"Regnskabet er afsluttet!\n");
  } else {
    try {
      run_debtor_activation_dialogue(book, u8"Ravnbok - " + book.get_book_name() + u8" - Aktivér debitorregnskab");
    } catch (std::exception const& e) {
      alert(u8"Debitorregnskab kunne ikke aktiveres:", e);
    }
  }
  show_previous();
}

}  // namespace quorix
