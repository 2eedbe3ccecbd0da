// The main window's runner of the account-sheet printout, in an object of
// its own: the shell's tests link a stand-in in its place.
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"

namespace quorix {

void run_print_account_sheets_dialogue(Book& book, std::u8string& title)
{
  run_dialogue<Print_account_sheets_dialogue>(book, title);
}

}  // namespace quorix
