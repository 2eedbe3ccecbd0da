#include "ravnbok_engine/backups.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/simple_date_time.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/internal/busy_book.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;
using logging::Log_debug;
using logging::Log_error;
using logging::Log_warning;

namespace {

std::runtime_error cannot_create(fs::path const& target)
{
  return std::runtime_error(composer() << "Kunne ikke oprette filen " << quoted_path(target));
}

// An archive is written under a temporary name beside its target and takes
// the target's name only when whole and on the disk: an earlier backup of
// that name outlives a failed or cancelled one. Any failure of the file
// itself is told as the archive's.
template <typename Step>
auto archive_step(fs::path const& target, Step&& step)
{
  try {
    return step();
  } catch (File_error const&) {
    throw cannot_create(target);
  }
}

}  // namespace

void Ravnbok_user_files::backup_book(Book_owner const& owner, fs::path const& target,
                                     std::atomic<bool> const* cancel, std::function<void()> on_exit,
                                     bool stamp) const
{
  On_scope_exit const exit_action(std::move(on_exit));
  auto const name = owner.get_book_name();
  Log_debug() << "Backup book \"" << name << "\", target " << target.native();
  auto const kept = owner.get_metadata();
  kept.debug_log();
  check_cancel(cancel);
  try {
    // The archived master data carries the stamp of the backup it is in.
    if (stamp) {
      auto stamped = kept;
      stamped.set_last_backup_time();
      save_fingerprint_protected_metadata_no_uuid_update(std::move(stamped), owner.get_metadata_path());
    }
    Staged_file file = archive_step(target, [&] { return Staged_file(target); });
    tar::pack(owner.get_book_folder(), file.temporary(), cancel, ravnbok_backup_noise, true);
    archive_step(target, [&] { file.commit(); });
    Log_debug() << "Backup done, book \"" << name << "\", target " << quoted_path(target);
  } catch (std::exception const& e) {
    Log_error() << "backup_book exception: " << e.what();
    if (stamp && !kept.is_empty()) {
      Log_debug() << "rolling back metadata";
      save_fingerprint_protected_metadata_no_uuid_update(kept, owner.get_metadata_path());
    }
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
  auto const all = internal::waiting_for_busy_book([this] { return All_books_lock(this); }, cancel);
  auto const metadata_path = [&](Index_entry const& row) {
    return Book_paths(user_file_dir_ / row.folder_name()).metadata();
  };
  // Every book gets the same stamp.
  auto const now = Simple_date_time::now();
  std::vector<Metadata> kept;
  try {
    Staged_file file = archive_step(target, [&] { return Staged_file(target); });
    tar::archive archive(file.temporary(), user_file_dir_, cancel, ravnbok_backup_noise);
    archive.add_file(index_path_, cancel);
    archive.add_file(index_checksum_path_, cancel);
    for (auto const& row : all.index_rows()) {
      check_cancel(cancel);
      try {
        Log_debug() << "Backup system, process folder " << row.folder_name();
        auto metadata = get_fingerprint_protected_metadata(metadata_path(row));
        kept.push_back(metadata);
        metadata.set_last_backup_time(now);
        save_fingerprint_protected_metadata_no_uuid_update(std::move(metadata), metadata_path(row));
        archive.add_directory(user_file_dir_ / row.folder_name(), true, cancel);
      } catch (std::exception const& e) {
        throw std::runtime_error(composer() << "Fejl under sikkerhedskopiering af regnskabet \"" << row.book_name
                                            << "\":\n"
                                            << e.what());
      }
    }
    archive.commit();
    archive_step(target, [&] { file.commit(); });
    Log_debug() << "Backup system done";
  } catch (std::exception const& e) {
    Log_error() << "system backup exception: " << e.what() << ", roll back backup timestamps";
    // A stamp left behind would make the automatic backup pass the book
    // over: every one is tried, and a failure to undo one is what is told.
    std::exception_ptr rollback_failure;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      try {
        save_fingerprint_protected_metadata_no_uuid_update(kept[i], metadata_path(all.index_rows()[i]));
      } catch (std::exception const&) {
        if (!rollback_failure) rollback_failure = std::current_exception();
      }
    }
    if (rollback_failure) std::rethrow_exception(rollback_failure);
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
  // hears of every book that has none.
  composer failures;
  auto const failed = [&](std::u8string const& name, std::string_view why) {
    if (!failures.empty()) failures << "\n\n";
    failures << "Regnskabet \"" << name << "\"\nkunne ikke sikkehedskopieres: " << why;
  };
  for (auto const& name : get_book_names()) {
    check_cancel(cancel);
    try {
      auto const owner = internal::waiting_for_busy_book([&] { return get_book(name); }, cancel);
      if (!always.contains(name) && !owner.book_changed_since_last_backup()) continue;
      backup_book(owner, target_directory / file_name(owner), cancel, {}, true);
      if (done) done->push_back(name);
    } catch (user_cancel const&) {
      throw;
    } catch (Sentinel::lock_failed const& e) {
      Log_warning() << "autoback of '" << name << "' failed: " << e.what();
      failed(name, "regnskabet er i brug");
    } catch (std::exception const& e) {
      Log_error() << "autoback of '" << name << "' failed: " << e.what();
      failed(name, e.what());
    }
  }
  if (!failures.empty()) throw std::runtime_error(failures);
}

}  // namespace quorix
