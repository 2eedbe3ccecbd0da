// The main window's backups: one book or the whole system into an archive
// the user names, and the automatic backup of changed books at close.
#include "ravnbok_gui/shell/main_window.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/sentinel.hpp"
#include "quorix/timestamp.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/backups.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {
namespace {

constexpr double automatic_backup_report_seconds = 10.0;
constexpr double nothing_backed_up_seconds = 5.0;

std::u8string const book_backup_error_title = u8"Fejl ved backup af regnskab";
std::u8string const system_backup_error_title = u8"Fejl ved systemsikkerhedskopiering";

Wait_box const stopping_box{u8"Operationen afbrydes", u8"", false};

void tell_nothing_backed_up() { message(u8"Ingen regnskaber blev sikkerhedskopierede", nothing_backed_up_seconds); }

}  // namespace

void Ravnbok_main_window::book_backup_handler() { backup_book(u8""); }

void Ravnbok_main_window::backup_book(std::u8string name)
{
  trace();
  leave_current_view();
  drop_current_book();
  if (name.empty() && book_name_chooser)
    name = book_name_chooser(u8"Vælg regnskab, der skal sikkerhedskopieres", user_files.get_book_names());
  if (!name.empty()) {
    try {
      auto const target = choose_backup_file(
          u8"Vælg filnavn og placering for sikkerhedskopi", general_settings.book_backup_file_filter,
          book_backup_file_name(timestamp::local_condensed(), name, general_settings.book_backup_extension),
          general_settings.book_backup_extension, stored_folder(Ravnbok_user_files::latest_backup_dir_key));
      if (!target.empty()) {
        store_folder(Ravnbok_user_files::latest_backup_dir_key, target.parent_path());
        try {
          // Held by the work too: work that does not stop keeps the book
          // locked for as long as it runs.
          auto owner = std::make_shared<Book_owner>(user_files.get_book(name));
          run_behind_wait_box(
              [this, owner, target](std::atomic<bool> const* cancel) {
                user_files.backup_book(*owner, target, cancel, [] {}, true);
              },
              {u8"Sikkerhedskopiering udføres", u8"", true},
              [](std::atomic<bool> const& ended) {
                return user_choice(u8"Afbryd sikkerhedskopiering?", u8"Nej (Esc)", u8"&Ja", u8"", -1, &ended) == 2;
              },
              stopping_box, [&owner] { owner.reset(); });
          // Let go of before anything more is shown: a display lost under
          // the message would keep it.
          owner.reset();
          // The next restore starts where this backup went.
          store_folder(Ravnbok_user_files::latest_restore_dir_key, target.parent_path());
          message(u8"Sikkerhedskopiering er udført");
        } catch (Sentinel::lock_failed const&) {
          logging::Log_debug() << "Select_book sentinel_lock exception " << name;
          alert(book_backup_error_title, backup_texts::book_in_use(name));
        }
      }
    } catch (Stopped_by_the_close const&) {
      // Logged where it landed: in the backup, which names the book, or in
      // the wait it stopped.
    } catch (std::exception const& e) {
      // A failing file chooser lands here too, under the backup's own title.
      logging::Log_debug() << "select_book_handler exception " << name << ": " << e.what();
      alert(book_backup_error_title, backup_texts::book_backup_failed(name, e.what()));
    }
  }
  show_book_select();
}

void Ravnbok_main_window::system_backup_handler()
{
  trace();
  leave_current_view();
  drop_current_book();
  try {
    auto const target = choose_backup_file(
        u8"Vælg filnavn og placering for systemsikkerhedskopi", general_settings.system_backup_file_filter,
        system_backup_file_name(timestamp::local_condensed(), general_settings.system_backup_extension),
        general_settings.system_backup_extension, stored_folder(Ravnbok_user_files::latest_backup_dir_key));
    if (!target.empty()) {
      store_folder(Ravnbok_user_files::latest_backup_dir_key, target.parent_path());
      run_behind_wait_box(
          [this, target](std::atomic<bool> const* cancel) { user_files.backup_system(target, cancel, [] {}); },
          {u8"Systemsikkerhedskopiering udføres", u8"", true}, [](auto const&) { return true; }, stopping_box);
      store_folder(Ravnbok_user_files::latest_restore_dir_key, target.parent_path());
      message(u8"Systemsikkehedskopiering er udført");
    }
  } catch (Stopped_by_the_close const&) {
    // Logged where it landed: in the backup, or in the wait it stopped.
  } catch (std::exception const& e) {
    logging::Log_error() << "system_backup_handler exception: " << e.what();
    alert(system_backup_error_title, e);
  }
  show_book_select();
}

void Ravnbok_main_window::automatic_backup()
{
  // As stored: whether the folder is there is asked on a worker, as it may
  // lie on a share that has stopped answering.
  auto const folder = user_files.stored_dir(Ravnbok_user_files::autoback_key);
  if (folder.empty()) return;
  Wait_box const box{u8"Sikkerhedskopiering af ændrede regnskaber", u8"", true};
  try {
    // Decided from the books' own files: a folder that no book is for is
    // not looked at, and a share that has stopped answering costs no wait.
    if (!user_files.has_books_to_back_up(changed_books)) {
      logging::Log_info() << "automatic backup: no book changed since its last backup";
      return tell_nothing_backed_up();
    }
    auto const there = is_folder_behind_wait_box(folder, box);
    if (!there) throw user_cancel("afbrudt af bruger");
    if (!*there) {
      // Gone since it was set (a stick pulled out, a share no longer
      // mounted): no backup, and nothing to tell the user at the close.
      logging::Log_warning() << "automatic backup folder " << quoted_path(folder) << " is missing: no automatic backup";
      return;
    }
    // Held by the work: work that does not stop is left running with it.
    auto const backed_up = std::make_shared<std::vector<std::u8string>>();
    run_behind_wait_box(
        [this, folder, backed_up](std::atomic<bool> const* cancel) {
          auto const file_name = [this](Book_owner const& owner) {
            return u8path(book_backup_file_name(timestamp::local_condensed(), owner.get_book_name(),
                                                general_settings.book_backup_extension));
          };
          user_files.backup_changed_books(folder, changed_books, file_name, cancel, [] {}, backed_up.get());
          // Told by the work itself: a signal's close that outlived its
          // bound ends the program without waiting for the work to return.
          logging::Log_info() << "automatic backup ended whole, books backed up into " << quoted_path(folder) << ": "
                              << backed_up->size();
        },
        box, [](auto const&) { return true; },
        {u8"Ravnbok", u8"Sikkerhedskopiering afbrydes\n(kan tage lidt tid)", false});
    if (backed_up->empty())
      tell_nothing_backed_up();
    else
      message(backup_texts::automatic_backup_done(*backed_up, folder), automatic_backup_report_seconds);
  } catch (Stopped_by_the_close const&) {
    // A termination signal during the close: it goes on at once.
    logging::Log_info() << "automatic backup stopped by the close";
  } catch (user_cancel const&) {
    logging::Log_info() << "automatic backup stopped by the user";
    alert(u8"Automatisk sikkerhedskopiering afbrudt");
  } catch (std::exception const& e) {
    logging::Log_error() << "automatisk sikkerhedskopiering:" << e.what();
    alert(u8"Fejl ved automatisk sikkerhedskopiering", e);
  }
}

}  // namespace quorix
