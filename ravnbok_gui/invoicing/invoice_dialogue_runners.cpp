// The main window's runners of the invoice dialogues, in a file of their own:
// a test of the main window's handlers links stand-ins of them instead.
#include "ravnbok_gui/invoicing/new_invoice_dialogue.hpp"
#include "ravnbok_gui/invoicing/record_invoice_dialogue.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"

namespace quorix {

void run_new_invoice_dialogue(Book& book, Ravnbok_installation_files const& installation_files,
                              General_settings const& general_settings)
{
  run_dialogue<New_invoice_dialogue>(book, installation_files, general_settings);
}

void run_record_invoice_dialogue(Book& book, General_settings const& general_settings,
                                 Temporary_settings& temporary_settings)
{
  run_dialogue<Record_invoice_dialogue>(book, general_settings, temporary_settings);
}

}  // namespace quorix
