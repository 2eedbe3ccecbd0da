// The main window's restores: one book from a book backup or out of a system
// backup, and every book from a system backup. The archive is unpacked and
// the book read and verified before anything of the user folder changes; a
// book that is replaced stays until its successor is in place.
#include "ravnbok_gui/shell/main_window.hpp"

#include <atomic>
#include <exception>
#include <optional>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/sentinel.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/restore.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui/shell/check_layout_sanity.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"

namespace quorix {
namespace {

using backup_texts::in_quotes;

std::u8string const restore_error_title = u8"Fejl ved indlæsning af sikkerhedskopi";
std::u8string const system_restore_error_title = u8"Fejl ved indlæsning af systemsikkerhedskopi";

Wait_box const reading_box{u8"Indlæser sikkerhedskopi", u8"", false};
Wait_box const reading_system_box{u8"Indlæser systemsikkerhedskopi", u8"", false};

// Behind the wait box: unpacking, copying and checking a book takes long.
// The box has no "Afbryd": only a lost display, or a signal's close past its
// bound, stops the work, where it can stop with nothing changed.
void on_worker(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
               std::function<void()> const& let_go = {})
{
  // The callbacks given here capture the caller's locals by reference, so those locals must
  // outlive the work.
  run_behind_wait_box(work, box, {}, {}, let_go);
}

bool may_overwrite(std::u8string const& name)
{
  // The second button gives 2. The first one, which Esc stands for, and any other result count as
  // a no.
  return user_choice(backup_texts::overwrite_question(name), u8"Nej, fortryd (Esc)", u8"&Overskriv", u8"") == 2;
}

}  // namespace

// The common last step of both single-book restores. The folder belongs to the caller's unpacked
// backup, which must stay alive until this returns. Exceptions are left to the caller, which knows
// how to word them for its kind of backup.
void Ravnbok_main_window::restore_unpacked_book(std::filesystem::path const& folder, std::u8string const& name,
                                                bool replace, std::filesystem::path const& file, Wait_box const& box)
{
  // The worker fills this local book, not the window's own, so the window does not see a half-read
  // one.
  Book restored;
  on_worker(
      [&](std::atomic<bool> const* cancel) {
        restored = restore_book(user_files, general_settings, temporary_settings, folder, replace, cancel);
      },
      box, [&restored] { restored = Book(); });
  // Reached only when the work ended without an exception; otherwise the window's book stays as
  // the handler left it. The sanity check below reads this member, so it has to come after the
  // move.
  book = std::move(restored);
  logging::Log_debug() << "backup of " << in_quotes(name) << " restored from " << in_quotes(file.u8string());
  message(backup_texts::book_restored(name));
  check_layout_sanity(book);
}

// Unpacks the chosen file and reads the book's name from its metadata, asks before replacing a
// book of that name, and then lets restore_unpacked_book do the rest. The unpacking and the
// restore have a wait box each, because the question between them needs the user.
void Ravnbok_main_window::book_restore_handler()
{
  trace();
  // Leaving comes before dropping, while the view still has its book to save to. Both stand
  // outside the try, so a failure here ends the handler before a file is chosen.
  leave_current_view();
  drop_current_book();
  auto const file = choose_input_file(u8"Vælg sikkerhedskopi, der skal indlæses",
                                      general_settings.book_backup_file_filter,
                                      stored_folder(Ravnbok_user_files::latest_restore_dir_key));
  // An empty path means that no file was chosen. The earlier book is gone by then, so the handler
  // still goes on to show_restored_book.
  if (!file.empty()) {
    // Declared outside the try because the handlers below read it: as long as it is empty, the
    // failure came before the book was known.
    std::u8string name;
    try {
      logging::Log_debug() << "Reading backup copy from " << in_quotes(file.u8string());
      // Stored before the file is opened, so the folder is remembered even if the file turns out
      // not to be a backup.
      store_folder(Ravnbok_user_files::latest_restore_dir_key, file.parent_path());
      // An optional, so that the backup can be constructed on the worker and still be there for
      // the restore further down.
      std::optional<Unpacked_Ravnbok_backup> unpacked;
      on_worker(
          [&](std::atomic<bool> const* cancel) {
            unpacked.emplace(file, cancel);
            // The name comes from the metadata inside the backup, not from the file's name, so a
            // renamed file still restores the same book. If reading it throws, name stays empty.
            name = get_fingerprint_protected_metadata(Book_paths(unpacked->get_book_folder()).metadata())
                       .get_book_name();
          },
          reading_box);
      // A name not in use goes straight to the restore without a question. For a name in use
      // replace is true, and a no ends here with the existing book untouched. The same flag tells
      // restore_book that it is to replace.
      bool const replace = user_files.exists(name);
      if (replace && !may_overwrite(name)) {
        logging::Log_debug() << "restore canceled - " << in_quotes(name) << " already exists";
      } else {
        restore_unpacked_book(unpacked->get_book_folder(), name, replace, file, reading_box);
      }
    } catch (Stopped_by_the_close const&) {
      // Logged where it landed, in the wait it stopped.
    } catch (Sentinel::lock_failed const& e) {
      // The particular exceptions are caught ahead of std::exception, which would otherwise take
      // those derived from it and give the user a less exact message.
      logging::Log_debug() << "book restore sentinel_lock exception " << name << ", " << e.what();
      alert(restore_error_title, backup_texts::book_in_use(name));
    } catch (tar::not_an_archive const& e) {
      logging::Log_error() << "book restore: " << e.what();
      alert(restore_error_title, backup_texts::not_a_backup(file));
    } catch (std::exception const& e) {
      // Without a name the file itself could not be read, and the message is about the file. With
      // a name the backup was readable and the restore failed, so the message names the book too.
      if (name.empty()) {
        logging::Log_error() << "book restore exception when read from file " << in_quotes(file.u8string()) << ": " << e.what();
        alert(restore_error_title, backup_texts::backup_file_failed(file, e.what()));
      } else {
        logging::Log_debug() << "book restore exception " << in_quotes(name) << " read from file " << in_quotes(file.u8string())
                             << ": " << e.what();
        alert(restore_error_title, backup_texts::book_restore_failed(name, file, e.what()));
      }
    }
  }
  // Reached after success, a cancelled choice and the failures caught above alike, because the
  // earlier view and book are gone and something must be shown.
  show_restored_book();
}

// Works like book_restore_handler, except that the archive holds several books, so the name comes
// from the user's choice among them.
void Ravnbok_main_window::book_restore_from_system_backup_handler()
{
  trace();
  leave_current_view();
  drop_current_book();
  auto const file = choose_input_file(u8"Vælg systemsikkerhedskopi, der skal indlæses",
                                      general_settings.system_backup_file_filter,
                                      stored_folder(Ravnbok_user_files::latest_restore_dir_key));
  if (!file.empty()) {
    logging::Log_debug() << "book_restore_from_system_backup, read file " << in_quotes(file.u8string());
    std::u8string name;
    try {
      store_folder(Ravnbok_user_files::latest_restore_dir_key, file.parent_path());
      std::optional<Unpacked_Ravnbok_system_backup> unpacked;
      // Just the unpacking runs behind the box; the choice of a book below is a dialogue and has
      // to wait until the box is done.
      on_worker([&](std::atomic<bool> const* cancel) { unpacked.emplace(file, cancel); }, reading_system_box);
      // Without a chooser the name is empty, which counts as choosing nothing.
      auto const chosen =
          book_name_chooser
              ? book_name_chooser(u8"Vælg regnskab, der skal indlæses fra systemsikkerhedskopi", unpacked->get_book_names())
              : std::u8string();
      logging::Log_debug() << "Selected book is " << in_quotes(chosen);
      // Set only once the choice is made, so that failures up to here are reported as trouble with
      // the file.
      name = chosen;
      // The empty name is ruled out first, so the user files are not asked about it.
      bool const replace = !name.empty() && user_files.exists(name);
      if (replace) logging::Log_debug() << in_quotes(name) << " already exists";
      // An empty name restores nothing, a new name is restored without a question, and an existing
      // one needs the user's yes.
      if (!name.empty() && (!replace || may_overwrite(name))) {
        logging::Log_debug() << "Restoring " << in_quotes(name) << " from system backup";
        restore_unpacked_book(unpacked->get_book_folder(name), name, replace, file, reading_system_box);
      }
    } catch (Stopped_by_the_close const&) {
      // Logged where it landed, in the wait it stopped.
    } catch (Sentinel::lock_failed const& e) {
      logging::Log_debug() << "book restore sentinel_lock exception " << name << ", " << e.what();
      alert(u8"Fejl ved indlæsning af regnskab fra systemsikkerhedskopi", backup_texts::book_in_use(name));
    } catch (tar::not_an_archive const& e) {
      logging::Log_error() << "book restore from system backup: " << e.what();
      alert(restore_error_title, backup_texts::not_a_system_backup(file));
    } catch (std::exception const& e) {
      if (name.empty()) {
        logging::Log_debug() << "book restore exception when read from file " << in_quotes(file.u8string()) << ": " << e.what();
        alert(restore_error_title, backup_texts::system_backup_file_failed(file, e.what()));
      } else {
        logging::Log_debug() << "book restore exception " << in_quotes(name) << " read from file " << in_quotes(file.u8string())
                             << ": " << e.what();
        alert(system_restore_error_title, backup_texts::book_restore_failed(name, file, e.what()));
      }
    }
  }
  show_restored_book();
}

// Replaces the whole set of books, so the user confirms this before picking a file, and no single
// book is opened afterwards.
void Ravnbok_main_window::system_restore_handler()
{
  trace();
  leave_current_view();
  drop_current_book();
  // A no skips everything down to the book selection, with the files as they were.
  if (user_choice(u8"ALLE eksisterende regnskaber slettes!", u8"Nej, fortryd (Esc)", u8"Ja, Sle&t", u8"") == 2) {
    auto const file = choose_input_file(u8"Vælg systemsikkerhedskopi, der skal indlæses",
                                        general_settings.system_backup_file_filter,
                                        stored_folder(Ravnbok_user_files::latest_restore_dir_key));
    if (!file.empty()) {
      try {
        store_folder(Ravnbok_user_files::latest_restore_dir_key, file.parent_path());
        on_worker(
            [&](std::atomic<bool> const* cancel) {
              // Lives inside the work, since nothing needs the unpacked files afterwards. If
              // unpacking throws, restore_system is not reached and the user's files are
              // unchanged.
              Unpacked_Ravnbok_system_backup const unpacked(file, cancel);
              user_files.restore_system(unpacked.get_user_files_folder(), cancel);
            },
            reading_system_box);
        // Told only when on_worker returned normally; a stop or a failure jumps past it to the
        // handlers.
        message(u8"Indlæsning af systemsikkerhedskopi er udført");
      } catch (Stopped_by_the_close const&) {
        // Logged where it landed, in the wait it stopped.
      } catch (tar::not_an_archive const& e) {
        logging::Log_error() << "system restore: " << e.what();
        alert(system_restore_error_title, backup_texts::not_a_system_backup(file));
      } catch (std::exception const& e) {
        logging::Log_debug() << "system restore exception when read from file " << in_quotes(file.u8string()) << ": " << e.what();
        alert(system_restore_error_title, backup_texts::system_backup_file_failed(file, e.what()));
      }
    }
  }
  // Reads the book names anew, so the list shows the restored books, or the old ones if nothing
  // was restored.
  show_book_select();
}

// Both single-book handlers drop the earlier book first, so a valid book here is one that
// restore_unpacked_book has just put in place.
void Ravnbok_main_window::show_restored_book()
{
  // The daybook shows a restored book; until that view is there to show it,
  // the book goes back to the selection.
  if (book.is_valid() && show_daybook_action) return show_daybook_action();
  show_book_select();
}

}  // namespace quorix
