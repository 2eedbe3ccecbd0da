// The main window's handler for the printout of a range of account sheets.
// Its dialogue belongs to the report family and is not built yet: no menu
// action is bound to this handler, so nothing refers to this file and the
// program links without it; the tests run the handler against a stand-in.
#include "ravnbok_gui/shell/main_window.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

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

}  // namespace quorix
