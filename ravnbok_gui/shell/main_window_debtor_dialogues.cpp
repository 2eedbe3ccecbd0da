// The main window's handler that switches debtor accounting on.
#include "ravnbok_gui/shell/main_window.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

// Runs the dialogue that activates debtor accounting for a valid book that does not use it yet.
// The current view is left first, and the previous one is shown again whether the dialogue ran,
// failed or was refused.
void Ravnbok_main_window::activate_debtor_accounting()
{
  logging::Log_trace() << "activate_debtor_accounting " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "activate_debtor_accounting", "book.is_valid()");
  oops::precondition(!book.debtor_accounting_is_used(), "activate_debtor_accounting",
                     "!book.debtor_accounting_is_used()");
  leave_current_view();
  // Tested first, so a book that is both read-only and closed gets the read-only text.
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
