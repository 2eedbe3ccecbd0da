// The main window's operations that change which book is open: opening,
// creating, closing and deleting books.
#include <exception>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/sentinel.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/book_lifecycle_texts.hpp"
#include "ravnbok_gui/shell/check_layout_sanity.hpp"
#include "ravnbok_gui/shell/hourglass_cursor.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/new_book_dialogue.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {
namespace {

// Switches the main window from one book to another through the shared `book` member. Opening
// drops the current book, builds the named one, checks it and may advise a backup, then shows the
// book or, failing that, the book selection. Deleting asks first and ends in the selection
// whatever the outcome. Creating runs its dialogue over the selection and reads the result from
// `book`.
void advise_backup(Book const& book)
{
  auto const update = book.get_last_update_time();
  auto const backup = book.get_last_backup_time();
  auto const advice = backup_advice(update, backup);
  if (!advice) return;
  // Without a valid backup time there is nothing to log, but the advice is still shown.
  if (backup.is_valid())
    logging::Log_debug() << book.get_book_name() << " last update: " << update << ", last backup: " << backup;
  message(backup_advice_title, *advice);
}

}  // namespace

void Ravnbok_main_window::open_book(std::u8string const& name)
{
  logging::Log_trace() << "open_book " << __FILE__ << ":" << __LINE__;
  // Dropped before the name is looked at, so an empty name just closes the current book.
  drop_current_book();
  if (name.empty()) return;
  try {
    {
      // The cursor lives only in this block, so it is gone before the checks below can put a
      // message up.
      Hourglass_cursor const hourglass;
      book = Book(user_files, general_settings, temporary_settings, name);
    }
    check_layout_sanity(book);
    advise_backup(book);
  } catch (Sentinel::lock_failed const&) {
    // A held lock is caught ahead of other errors, so the user reads book_in_use instead of the
    // exception's own text.
    logging::Log_debug() << "Select_book sentinel_lock exception " << name;
    alert(open_error_title, open_failed_text(name, book_in_use));
  } catch (std::exception const& e) {
    logging::Log_debug() << "select_book_handler exception " << name << ": " << e.what();
    alert(open_error_title, open_failed_text(name, string_to_u8string(e.what())));
  }
  // The book decides, not the exception: if the layout check or the advice throws after the
  // assignment, a book that is still valid is shown after the alert.
  if (book.is_valid()) return show_opened_book();
  show_book_select();
}

void Ravnbok_main_window::delete_book(std::u8string const& name)
{
  logging::Log_trace() << "delete_book " << __FILE__ << ":" << __LINE__;
  if (name.empty()) return;
  // Answer 2 is delete_yes; with any other answer nothing is removed.
  if (user_choice(delete_question(name), delete_no, delete_yes, u8"") == 2) {
    try {
      Hourglass_cursor const hourglass;
      user_files.remove_book_folder(name);
    } catch (Sentinel::lock_failed const&) {
      logging::Log_debug() << "delete_books sentinel_lock exception " << name;
      alert(delete_error_title, delete_failed_text(name, book_in_use));
    } catch (std::exception const& e) {
      logging::Log_debug() << "delete_books exception " << name << ": " << e.what();
      alert(delete_error_title, delete_failed_text(name, string_to_u8string(e.what())));
    }
  }
  show_book_select();
}

void Ravnbok_main_window::file_open_handler()
{
  logging::Log_trace() << "file_open_handler " << __FILE__ << ":" << __LINE__;
  show_book_select();
}

void Ravnbok_main_window::file_new_handler()
{
  logging::Log_trace() << "file_new_handler " << __FILE__ << ":" << __LINE__;
  show_book_select();
  run_dialogue<New_book_dialogue>(installation_files, general_settings, temporary_settings, user_files, book,
                                  book_name_chooser);
  logging::Log_debug() << "file_new_handler new book name " << book.get_book_name();
  // Still empty means that the dialogue made no book.
  if (book.is_empty()) return show_book_select();
  show_opened_book();
}

}  // namespace quorix
