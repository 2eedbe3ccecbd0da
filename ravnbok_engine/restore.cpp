#include "ravnbok_engine/restore.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/busy_book.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/internal/copy_folder.hpp"
#include "ravnbok_engine/internal/make_folder.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

namespace quorix {

namespace fs = std::filesystem;
using logging::Log_debug;
using logging::Log_error;
using logging::Log_warning;

namespace {

// Opening a folder as user files makes a missing index: a folder without
// one would pass for a backup of no books at all, and restoring it would
// leave the user with none.
fs::path holding_an_index(fs::path const& folder)
{
  if (!fs::is_regular_file(fs::symlink_status(folder / "index.csv")))
    throw std::runtime_error("Sikkerhedskopien indeholder ikke filen index.csv - det er ikke en systemsikkerhedskopi");
  return folder;
}

fs::path unpacked(fs::path const& folder, fs::path const& archive, std::atomic<bool> const* cancel)
{
  tar::unpack(folder, archive, cancel);
  return folder;
}

void copy_book_folder(fs::path const& from, fs::path const& to, std::atomic<bool> const* cancel = nullptr)
{
  if (!fs::is_directory(fs::symlink_status(from)))
    throw std::runtime_error(composer() << "Folderen " << quoted_path(from) << " findes ikke");
  internal::copy_folder(from, to, {}, cancel);
}

// Reads and checks the book in `folder` as opening it would, and leaves its
// files as they are: a writable book of an older file version is upgraded
// when it is opened, so a copy of it is opened instead, beside the folder
// under a name that goes with the folder's should the process stop.
void verify_book_folder(Ravnbok_user_files& user_files, fs::path const& folder, std::u8string const& name)
{
  auto const metadata = get_fingerprint_protected_metadata(Book_paths(folder).metadata());
  std::optional<fs::path> scratch;
  On_scope_exit const remove_scratch([&scratch] {
    std::error_code ignored;
    if (scratch) fs::remove_all(*scratch, ignored);
  });
  auto opened = folder;
  if (metadata.get_file_layout_version() != Book::current_file_version && !metadata.get_read_only_flag()) {
    scratch = File_commit::staging_name(folder);
    internal::make_folder_or_throw(*scratch);
    opened = *scratch / "bog";
    copy_book_folder(folder, opened);
  }
  General_settings const general_settings;
  Temporary_settings const temporary_settings;
  Book const book(Book_owner(nullptr, name, opened, true), user_files, general_settings, temporary_settings);
  // Opened by its index name later, a book must carry that name.
  if (book.get_book_name() != name)
    throw std::runtime_error(composer() << "I regnskabets stamdata er navnet \"" << book.get_book_name() << '"');
}

}  // namespace

Unpacked_Ravnbok_backup::Unpacked_Ravnbok_backup(fs::path const& archive, std::atomic<bool> const* cancel)
    : unpack_folder_("unpack")
{
  tar::unpack(unpack_folder_.get_path(), archive, cancel);
}

Unpacked_Ravnbok_system_backup::Unpacked_Ravnbok_system_backup(fs::path const& archive,
                                                               std::atomic<bool> const* cancel)
    : unpack_folder_("unpack"),
      user_files_(holding_an_index(unpacked(unpack_folder_.get_path(), archive, cancel)), std::u8string(),
                  std::u8string())
{
}

fs::path Unpacked_Ravnbok_system_backup::get_book_folder(std::u8string const& name) const
{
  return user_files_.internal_get_book_folder(name);
}

void Ravnbok_user_files::restore_system(fs::path const& unpacked_folder, std::atomic<bool> const* cancel)
{
  Log_debug() << "restore_system from " << unpacked_folder.native();
  auto const restored = Ravnbok_user_files(holding_an_index(unpacked_folder), {}, {}).get_index();
  auto const all = internal::waiting_for_busy_book([this] { return All_books_lock(this); }, cancel);

  // Every book is copied beside the folder it is to take and checked before
  // any current book is touched. Then the current folders go, the new ones
  // take the lowest free numbers and the new index is written, all as one
  // change recorded beside the index: a crash leaves the old books or the
  // new ones, never some of each.
  File_commit change(File_commit::record_beside(index_path_));
  std::set<int> current;
  for (auto const& row : all.index_rows()) current.insert(row.folder_number);
  // Numbers that no current book holds are locked too, as new_book_folder
  // locks a new folder; a folder of such a number is somebody else's.
  std::vector<Sentinel> new_folders;
  std::vector<Index_entry> entries;
  std::set<std::u8string> names;
  int number = 0;
  for (auto const& row : restored) {
    check_cancel(cancel);
    try {
      if (row.book_name.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
      if (!names.insert(row.book_name).second)
        throw std::runtime_error(composer() << "Et regnskab med navn\n\"" << row.book_name << "\"\n findes allerede");
      do
        ++number;
      while (!current.contains(number) && fs::exists(fs::symlink_status(user_file_dir_ / std::to_string(number))));
      auto const folder = user_file_dir_ / std::to_string(number);
      if (!current.contains(number)) new_folders.emplace_back(folder, 1);
      auto const staged = File_commit::staging_name(folder);
      change.replace(folder, staged);
      copy_book_folder(unpacked_folder / row.folder_name(), staged, cancel);
      verify_book_folder(*this, staged, row.book_name);
    } catch (user_cancel const&) {
      throw;
    } catch (std::exception const& e) {
      Log_error() << "restore_system: book \"" << row.book_name << "\": " << e.what();
      throw std::runtime_error(composer() << "Regnskabet \"" << row.book_name
                                          << "\" i sikkerhedskopien kan ikke indlæses:\n"
                                          << e.what());
    }
    entries.emplace_back(number, row.book_name);
  }
  for (auto const& row : all.index_rows())
    if (row.folder_number > number) change.remove(user_file_dir_ / row.folder_name());
  internal_put_index(entries, &change);
  check_cancel(cancel);
  internal_commit(change);
}

Book_owner Ravnbok_user_files::replace_book(std::u8string const& name,
                                            std::function<void(Book_owner)> const& make_new)
{
  auto held = internal::waiting_for_busy_book([&] { return get_book(name); }, nullptr);
  auto const folder = held.get_book_folder();
  // The new book is made whole beside the old one and takes its folder as
  // one change under the book's lock, recorded beside the folder; the index
  // row stays as it is. A book whose folder is gone is replaced all the
  // same: the restore is its way back.
  File_commit swap(File_commit::record_beside(folder));
  auto const staged = File_commit::staging_name(folder);
  internal::make_folder_or_throw(staged);
  swap.replace(folder, staged);
  make_new(Book_owner(nullptr, name, staged, true));
  swap.commit();
  return held;
}

Book restore_book(Ravnbok_user_files& user_files, General_settings const& general_settings,
                  Temporary_settings const& temporary_settings, fs::path const& folder, bool replace_existing,
                  std::atomic<bool> const* cancel)
{
  if (replace_existing) {
    auto const name = get_fingerprint_protected_metadata(Book_paths(folder).metadata()).get_book_name();
    if (!name.empty() && user_files.book_exists(name)) {
      auto owner = user_files.replace_book(name, [&](Book_owner staged) {
        check_cancel(cancel);
        Book const made(std::move(staged), user_files, general_settings, temporary_settings, folder, cancel);
        // The last moment the old book can stay as it was.
        check_cancel(cancel);
      });
      return Book(std::move(owner), user_files, general_settings, temporary_settings);
    }
  }
  // Made and committed in one go, a few seconds for the largest books.
  check_cancel(cancel);
  return Book(user_files, general_settings, temporary_settings, folder, cancel);
}

}  // namespace quorix
