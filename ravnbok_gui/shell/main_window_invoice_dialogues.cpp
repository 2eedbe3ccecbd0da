// The main window's handlers for the invoice dialogues. Each runs its
// dialogue through its runner, defined beside the dialogue; the tests of
// these handlers link stand-ins of the runners.
#include "ravnbok_gui/shell/main_window.hpp"

#include "quorix/logging.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"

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

}  // namespace quorix
