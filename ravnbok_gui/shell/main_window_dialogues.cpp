// The main window's handlers that run a dialogue, print, show help, close
// the year and carry post-close entries between books.
#include "ravnbok_gui/shell/main_window.hpp"

#include <exception>
#include <string>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/platform.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/timestamp.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/book_close_dialogue.hpp"
#include "ravnbok_gui/shell/edit_autobackup_dialogue.hpp"
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"
#include "ravnbok_gui/shell/help_about_dialogue.hpp"
#include "ravnbok_gui/shell/hourglass_cursor.hpp"
#include "ravnbok_gui/shell/post_close_entries.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {
namespace {

// Carries out the menu actions that need a dialogue, a printout, the help page or a file rather
// than a new view. Handlers that can change what is on screen leave the current view first and end
// by showing it again, the book selection or the daybook. Errors are logged and end in an alert,
// so that the window goes on. Closing the year and moving post-close entries hold the most order:
// results are carried out of inner blocks in flags, and the next view is chosen from them.
constexpr char8_t const* post_close_filter = u8"semikolon-separeret fil\t*.csv";

// What the user can cause ends in an alert under the action's title, never
// in the dispatcher's fatal error.
template <typename Action>
void guarded(std::u8string const& title, std::string_view handler, Action&& action)
{
  // Only exceptions derived from std::exception stop here; others go on to the caller. The
  // handler's name goes to the log, the title to the user.
  try {
    action();
  } catch (std::exception const& e) {
    logging::Log_error() << handler << ": " << e.what();
    alert(title, e);
  }
}

}  // namespace

// Shared frame for dialogues that change the book. It refuses a read-only or closed book with a
// message, and closed_text lets each caller explain what a closed year means for its own action.
// The handler name serves both the precondition and the error log.
void Ravnbok_main_window::run_debtor_dialogue(std::string_view handler, std::u8string const& closed_text,
                                              std::function<void()> const& dialogue)
{
  oops::precondition(book.is_valid(), handler, "book.is_valid()");
  leave_current_view();
  // Read-only is tested first, so a book that is both read-only and closed gets this text and not
  // closed_text.
  if (book.is_read_only())
    alert(u8"Regnskabet er skrivebeskyttet!");
  else if (book.is_closed())
    alert(closed_text);
  else
    guarded(u8"Ravnbok", handler, dialogue);
  // Reached from every branch, since the view was left before the book's state was tested.
  show_previous();
}

void Ravnbok_main_window::edit_company_information()
{
  logging::Log_trace() << "edit_company_information " << __FILE__ << ":" << __LINE__;
  // Borrows the frame for its checks on the book.
  run_debtor_dialogue("edit_company_information", u8"Regnskabet er afsluttet!\n",
                      [this] { run_dialogue<Edit_company_information_dialogue>(book); });
}

// Needs no open book, so it has no precondition and does not go through run_debtor_dialogue.
void Ravnbok_main_window::temporary_settings_handler()
{
  logging::Log_trace() << "temporary_settings_handler " << __FILE__ << ":" << __LINE__;
  leave_current_view();
  guarded(u8"Ravnbok", "temporary_settings_handler",
          [this] { run_dialogue<Edit_settings_dialogue>(general_settings, temporary_settings); });
  show_previous();
}

void Ravnbok_main_window::zoom_level_handler()
{
  logging::Log_trace() << "zoom_level_handler " << __FILE__ << ":" << __LINE__;
  // Kept for comparison, as the dialogue changes look_and_feel directly and returns no answer
  // here.
  auto const before = look_and_feel.zoom_factor.value();
  // A zoom that cannot be stored still holds for this run.
  guarded(u8"Ravnbok", "zoom_level_handler", [this] { run_zoom_level_dialogue(user_files); });
  // An unchanged zoom leaves the view alone. The value is compared even after an error, so a zoom
  // that was set but not stored still rebuilds the window.
  if (look_and_feel.zoom_factor.value() == before) return;
  leave_current_view();
  // The rebuild replaces the menu bar whose entry called this handler: only
  // once its callback has returned.
  Extended_dispatcher::post([this] {
    // The window comes first, because the view is then placed in the new one.
    build_window();
    show_previous();
  });
}

void Ravnbok_main_window::setup_autobackup_handler()
{
  logging::Log_trace() << "setup_autobackup_handler " << __FILE__ << ":" << __LINE__;
  // Runs over the shown view, which is neither left nor rebuilt.
  guarded(u8"Ravnbok", "setup_autobackup_handler", [this] { run_dialogue<Edit_autobackup_dialogue>(user_files); });
}

void Ravnbok_main_window::help_about_handler()
{
  logging::Log_trace() << "help_about_handler " << __FILE__ << ":" << __LINE__;
  guarded(u8"Ravnbok", "help_about_handler", [this] { run_dialogue<Help_about_dialogue>(installation_files); });
}

void Ravnbok_main_window::print_handler()
{
  logging::Log_trace() << "print_handler " << __FILE__ << ":" << __LINE__;
  // Empty when the shown view has set no print action; the command then does nothing.
  if (print_current_view) guarded(Text_printer::error_title, "print_handler", print_current_view);
  logging::Log_trace() << "print_handler done";
}

void Ravnbok_main_window::help_help_handler()
{
  logging::Log_trace() << "help_help_handler " << __FILE__ << ":" << __LINE__;
  // The path is copied into not_shown, and not_shown into the callback below, because the callback
  // may run on another thread after this handler has returned.
  auto const page = installation_files.help_file_path();
  // The user is told where the page is, to open it by hand.
  auto const not_shown = [page](std::string_view reason) -> std::u8string {
    return composer() << "Hjælpesiden kunne ikke åbnes i en browser. Du finder den i " << quoted_path(page)
                      << ".\n\n" << reason;
  };
  try {
    // Failure can come in two ways: as an exception at once, caught below, or later through the
    // callback, which must use the alert that works from any thread.
    os_open_file_or_throw(page, [not_shown](std::string const& reason) {
      alert_from_any_thread(u8"Ravnbok", not_shown(reason));
    });
  } catch (std::exception const& e) {
    logging::Log_error() << "help_help_handler: " << e.what();
    alert(u8"Ravnbok", not_shown(e.what()));
  }
}

void Ravnbok_main_window::book_close_handler()
{
  logging::Log_trace() << "book_close_handler " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "book_close_handler", "book.is_valid()");
  // Asked before the view is left, so any answer but 2, year_end_close_yes, changes nothing.
  if (user_choice(year_end_close_question, year_end_close_no, year_end_close_yes, u8"") != 2) return;
  leave_current_view();
  // These two outlive new_book and carry the outcome out of the block.
  bool closed = false;
  std::u8string new_name;
  {
    // Its folder lock goes with it before anything is shown: a display lost
    // under the message below lets go of every book.
    Book new_book;
    auto const title = u8"Ravnbok - " + book.get_book_name() + u8" - Afslut regnskab";
    try {
      run_dialogue<Book_close_dialogue>(user_files, general_settings, temporary_settings, book, new_book, title);
      // The dialogue reports success by filling in new_book; left invalid, it counts as cancelled.
      if (new_book.is_valid()) {
        closed = true;
        new_name = new_book.get_book_name();
      }
    } catch (std::exception const& e) {
      logging::Log_warning() << "book_close_handler: " << e.what();
      alert(Book_close_dialogue::error_title, e);
    }
  }
  // After a cancel or an error the old book is still open, so its view returns.
  if (!closed) return show_previous();
  // A success, told as information rather than with the alert's "!".
  message(year_end_close_done_title, year_end_close_done_text(book.get_book_name(), new_name));
  // Dropped only now, as the message above still needs its name.
  drop_current_book();
  show_book_select();
}

void Ravnbok_main_window::post_close_entries_export_handler()
{
  logging::Log_trace() << "post_close_entries_export_handler " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid() && book.has_post_close_daybook_entries(), "post_close_entries_export_handler",
                     "book.is_valid() && book.has_post_close_daybook_entries()");
  leave_current_view();
  try {
    // Suggests a name made from the book's name and the local time, starting in the folder used
    // last.
    auto const file = choose_output_file(u8"Vælg filnavn og placering for kladdeposter til overførsel",
                                         post_close_filter,
                                         post_close_entries_file_name(book.get_book_name(), timestamp::local_condensed()),
                                         u8".csv", stored_folder(Ravnbok_user_files::latest_post_close_entries_save_key));
    if (!file.empty()) {
      Hourglass_cursor const hourglass;
      // If this throws, the store below is skipped and the remembered folder stays as it was.
      book.transfer_post_close_daybook_entries(file);
    }
    // A cancelled choice forgets the folder as well.
    store_folder(Ravnbok_user_files::latest_post_close_entries_save_key, file.parent_path());
  } catch (std::exception const& e) {
    logging::Log_error() << "post_close_entries_export_handler: " << e.what();
    alert(u8"Fejl ved eksport af efterposteringer", e);
  }
  show_previous();
}

void Ravnbok_main_window::daybook_entries_import_handler()
{
  logging::Log_trace() << "daybook_entries_import_handler " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "daybook_entries_import_handler", "book.is_valid()");
  leave_current_view();
  bool imported = false;
  if (user_choice(u8"Ved import af fil med kladdeposteringer for efterposteringer\n"
                  u8"skal du være særligt opmærksom på transaktionsnumre\n"
                  u8"og datoer (skal være primo)\n"
                  u8"Du kan tilrette i kassekladden",
                  u8"Afbryd (Esc)", u8"Fors&tået, fortsæt", u8"") == 2) {
    try {
      // Starts in the folder that the export remembers, under the same key; the import itself does
      // not store one.
      auto const file = choose_input_file(u8"Vælg fil med kladdeposter, der skal indlæses", post_close_filter,
                                          stored_folder(Ravnbok_user_files::latest_post_close_entries_save_key));
      if (!file.empty()) {
        Hourglass_cursor const hourglass;
        // A file that cannot be opened or read throws: it is never taken for
        // one without entries.
        book.import_daybook_entries(file);
        // Set only once the import has returned, so a cancel, a refusal or an error leaves it
        // false.
        imported = true;
      }
    } catch (std::exception const& e) {
      logging::Log_error() << "daybook_entries_import_handler: " << e.what();
      alert(u8"Fejl ved indlæsning af fil med kladdeposter", e);
    }
  }
  // After an import the daybook opens through its menu handler, where the user can correct the new
  // entries as the question promised.
  if (!imported) return show_previous();
  (*handler_of(Menu_command::show_daybook))();
}

}  // namespace quorix
