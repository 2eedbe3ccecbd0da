// The dialogues of the invoicing and report families as the main window's
// menu runs them, each modally over the shown view. Each is defined beside
// its dialogue.
#pragma once

#include <string>

namespace quorix {

class Book;
class Ravnbok_installation_files;
struct General_settings;
struct Temporary_settings;

// Records an invoice or credit note issued outside the program.
void run_record_invoice_dialogue(Book& book, General_settings const& general_settings,
                                 Temporary_settings& temporary_settings);
// Writes, posts and prints a new invoice or credit note.
void run_new_invoice_dialogue(Book& book, Ravnbok_installation_files const& installation_files,
                              General_settings const& general_settings);
// Prints the account sheets of a range of accounts.
void run_print_account_sheets_dialogue(Book& book, std::u8string& title);

}  // namespace quorix
