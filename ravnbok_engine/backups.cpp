#include "ravnbok_engine/backups.hpp"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/simple_date_time.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/archive_file.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/internal/book_folder_present.hpp"
#include "ravnbok_engine/internal/busy_book.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

namespace fs = std::filesystem;
using logging::Log_debug;
using logging::Log_error;
using logging::Log_info;
using logging::Log_warning;

namespace {

// Writes the archive. A write into it that failed stops the archive where
// it failed, and is told by its own cause (a full disk above all), not as
// the file that was being added then.
template <typename Write>
void write_archive(Archive_file& file, Write&& write)
{
  try {
    write();
  } catch (std::exception const&) {
    file.throw_write_error();
    throw;
  }
}

// The new master data of a book, stamped with the backup, staged in the
// change without being put in place: the archive takes the staged files
// under the real names, and the change is made only once the archive is.
// The stamp records the book's identity too, which every change of the book
// renews: a change made in the second of the backup still counts.
void stage_backup_stamp(Metadata metadata, Simple_date_time time, fs::path const& path, File_commit& change)
{
  metadata.set_last_backup_time(time);
  metadata.set_backed_up_uuid(metadata.get_current_uuid());
  save_fingerprint_protected_metadata_no_uuid_update(std::move(metadata), path, &change);
}

// What the archive reads for each file of a book folder: the staged master
// data in place of the file on disk, and nothing of the staged files
// themselves, nor of the book's change record, which is done when the book
// is free to be archived.
tar::archive::Source staged_in(File_commit& change)
{
  std::map<fs::path, fs::path> staged;
  std::set<fs::path> stagings;
  for (auto const& [target, file] : change.staged_files()) {
    staged[target.lexically_normal()] = file;
    stagings.insert(file.lexically_normal());
  }
  return [staged = std::move(staged), stagings = std::move(stagings)](fs::path const& file) -> fs::path {
    auto const normal = file.lexically_normal();
    if (File_commit::is_record(normal)) return fs::path();
    if (auto const found = staged.find(normal); found != staged.end()) return found->second;
    return stagings.contains(normal) ? fs::path() : file;
  };
}

// The stamps go in once the archive is in place. Should that fail, the
// archive stands all the same: the book only counts as not backed up, and
// the next automatic backup takes it again.
void commit_stamps(File_commit& change) noexcept
{
  try {
    change.commit();
  } catch (std::exception const& e) {
    Log_error() << "the backup is in place, but its stamp could not be written: " << e.what();
  }
}

// A failure while one book of a system backup is archived, naming the book.
std::string in_book(std::u8string const& book_name, char const* why)
{
  return (composer() << "Fejl under sikkerhedskopiering af regnskabet \"" << book_name << "\":\n" << why).to_string();
}

// Whether the automatic backup takes the book: named by the caller, or
// changed since its last backup.
bool is_due(std::u8string const& name, Book_owner const& owner, std::set<std::u8string> const& always)
{
  return always.contains(name) || owner.book_changed_since_last_backup();
}

}  // namespace

std::u8string book_backup_file_name(std::string_view local_stamp, std::u8string_view book_name,
                                    std::u8string_view extension)
{
  auto const name = sanitize::byte_length_limit(sanitize::for_filename(book_name), 100);
  return sanitize::for_filename(std::u8string(to_u8string_view(local_stamp)) + u8" - " + name + std::u8string(extension));
}

std::u8string system_backup_file_name(std::string_view local_stamp, std::u8string_view extension)
{
  return sanitize::for_filename(std::u8string(to_u8string_view(local_stamp)) + u8" - system" + std::u8string(extension));
}

void Ravnbok_user_files::backup_book(Book_owner const& owner, fs::path const& target,
                                     std::atomic<bool> const* cancel, std::function<void()> on_exit,
                                     bool stamp) const
{
  On_scope_exit const exit_action(std::move(on_exit));
  auto const name = owner.get_book_name();
  auto const folder = owner.get_book_folder();
  Log_debug() << "Backup book \"" << name << "\", target " << target.native();
  auto const metadata = owner.get_metadata();
  metadata.debug_log();
  // A stop by the close is told here, wherever it lands, and by no caller:
  // one line, naming the book.
  auto const told_as_the_closes = [&](std::exception const& e) {
    if (!stopped_by_the_close(e, cancel)) return false;
    Log_info() << "backup of \"" << name << "\" stopped by the close";
    return true;
  };
  try {
    check_cancel(cancel);
  } catch (user_cancel const& e) {
    told_as_the_closes(e);
    throw;
  }
  try {
    // The archived master data carries the stamp of the backup it is in;
    // the book's own carries it only once the archive is in place.
    File_commit stamping(File_commit::record_beside(owner.get_metadata_path()));
    if (stamp) stage_backup_stamp(metadata, Simple_date_time::now(), owner.get_metadata_path(), stamping);
    Archive_file file(target, user_file_dir_);
    write_archive(file, [&] {
      tar::archive archive(file.stream(), target, folder, cancel, ravnbok_backup_noise);
      archive.add_directory_entries(folder, true, cancel, staged_in(stamping));
      archive.commit();
    });
    file.commit(cancel);
    commit_stamps(stamping);
    Log_debug() << "Backup done, book \"" << name << "\", target " << quoted_path(target);
  } catch (std::exception const& e) {
    if (!told_as_the_closes(e)) Log_error() << "backup_book exception: " << e.what();
    throw;
  }
}

void Ravnbok_user_files::backup_book(Book_owner const& owner, fs::path const& target, bool stamp) const
{
  backup_book(owner, target, nullptr, {}, stamp);
}

void Ravnbok_user_files::backup_system(fs::path const& target, std::atomic<bool> const* cancel,
                                       std::function<void()> on_exit)
{
  Log_debug() << "Backup system to: " << target.native();
  On_scope_exit const exit_action(std::move(on_exit));
  // A stop by the close is told here, wherever it lands, and by no caller.
  auto const all = [&] {
    try {
      return internal::waiting_for_busy_book([this] { return All_books_lock(this); }, cancel);
    } catch (user_cancel const& e) {
      if (stopped_by_the_close(e, cancel)) Log_info() << "system backup stopped by the close";
      throw;
    }
  }();
  // Every book gets the same stamp, and the stamps go in as one change,
  // recorded beside the index as a restore of the system is.
  auto const now = Simple_date_time::now();
  File_commit stamping(File_commit::record_beside(index_path_));
  // The book a stop landed in, for the log.
  std::u8string stopped_in;
  try {
    Archive_file file(target, user_file_dir_);
    write_archive(file, [&] {
      tar::archive archive(file.stream(), target, user_file_dir_, cancel, ravnbok_backup_noise);
      archive.add_file(index_path_, cancel);
      archive.add_file(index_checksum_path_, cancel);
      for (auto const& row : all.index_rows()) {
        check_cancel(cancel);
        try {
          Log_debug() << "Backup system, process folder " << row.folder_name();
          internal::require_book_folder(user_file_dir_ / row.folder_name());
          Book_paths const paths(user_file_dir_ / row.folder_name());
          stage_backup_stamp(get_fingerprint_protected_metadata(paths.metadata()), now, paths.metadata(), stamping);
          archive.add_directory(user_file_dir_ / row.folder_name(), true, cancel, staged_in(stamping));
        } catch (user_cancel const& e) {
          // Still a cancel: a stop by the close tells nothing, and the
          // user's own "Afbryd" is told with the book it landed in.
          stopped_in = row.book_name;
          throw user_cancel(in_book(row.book_name, e.what()));
        } catch (std::exception const& e) {
          throw std::runtime_error(in_book(row.book_name, e.what()));
        }
      }
      archive.commit();
    });
    file.commit(cancel);
    commit_stamps(stamping);
    Log_debug() << "Backup system done";
  } catch (std::exception const& e) {
    if (!stopped_by_the_close(e, cancel))
      Log_error() << "system backup exception: " << e.what();
    else if (stopped_in.empty())
      Log_info() << "system backup stopped by the close";
    else
      Log_info() << "system backup stopped by the close, in the book \"" << stopped_in << '"';
    throw;
  }
}

void Ravnbok_user_files::backup_changed_books(fs::path const& target_directory, std::set<std::u8string> const& always,
                                              std::function<fs::path(Book_owner const&)> file_name,
                                              std::atomic<bool> const* cancel, std::function<void()> on_exit,
                                              std::vector<std::u8string>* done)
{
  On_scope_exit const exit_action(std::move(on_exit));
  if (done) done->clear();
  oops::precondition(!target_directory.empty(), "backup_changed_books", "!target_directory.empty()");
  if (!fs::is_directory(target_directory))
    throw std::runtime_error(composer() << quoted_path(target_directory)
                                        << " kan ikke anvendes til automatisk sikkerhedskopiering");

  // One book that fails does not cost the others their backup; the user
  // hears of every book that has none. A book open in another program is
  // left to that program's own close and only logged: telling of it would
  // keep this program from ending until the box was answered.
  composer failures;
  auto const failed = [&](std::u8string const& name, std::string_view why) {
    if (!failures.empty()) failures << "\n\n";
    failures << "Regnskabet \"" << name << "\"\nkunne ikke sikkehedskopieres: " << why;
  };
  for (auto const& name : get_book_names()) {
    check_cancel(cancel);
    try {
      auto const owner = internal::waiting_for_busy_book([&] { return get_book(name); }, cancel);
      if (!is_due(name, owner, always)) continue;
      backup_book(owner, target_directory / file_name(owner), cancel, {}, true);
      if (done) done->push_back(name);
    } catch (user_cancel const&) {
      throw;
    } catch (Sentinel::lock_failed const& e) {
      Log_warning() << "autoback of '" << name << "' failed: " << e.what();
    } catch (std::exception const& e) {
      Log_error() << "autoback of '" << name << "' failed: " << e.what();
      failed(name, e.what());
    }
  }
  if (!failures.empty()) throw std::runtime_error(failures);
}

bool Ravnbok_user_files::has_books_to_back_up(std::set<std::u8string> const& always)
{
  for (auto const& name : get_book_names()) {
    try {
      if (is_due(name, get_book(name), always)) return true;
    } catch (std::exception const&) {
      // The backup waits for a busy book, and tells of one it cannot read.
      return true;
    }
  }
  return false;
}

}  // namespace quorix
