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
#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/busy_book.hpp"
#include "ravnbok_engine/internal/copy_folder.hpp"
#include "ravnbok_engine/metadata.hpp"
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

fs::path unpacked(fs::path const& folder, fs::path const& archive)
{
  tar::unpack(folder, archive, nullptr);
  return folder;
}

// A name in `parent` that nothing has yet; the folder is not made.
fs::path unused_name(fs::path const& parent, std::string const& prefix)
{
  for (int n = 1;; ++n) {
    auto candidate = parent / (prefix + std::to_string(n));
    if (!fs::exists(fs::symlink_status(candidate))) return candidate;
  }
}

void copy_book_folder(fs::path const& from, fs::path const& to)
{
  if (!fs::is_directory(fs::symlink_status(from)))
    throw std::runtime_error(composer() << "Folderen " << quoted_path(from) << " findes ikke");
  internal::copy_folder(from, to);
}

// Reads and checks the book in `folder` as opening it would, and leaves its
// files as they are: a writable book of an older file version is upgraded
// when it is opened, so a copy of it is opened instead.
void verify_book_folder(Ravnbok_user_files& user_files, fs::path const& folder, std::u8string const& name)
{
  auto const metadata = get_fingerprint_protected_metadata(Book_paths(folder).metadata());
  std::optional<temporary_directory> scratch;
  auto opened = folder;
  if (metadata.get_file_layout_version() != Book::current_file_version && !metadata.get_read_only_flag()) {
    scratch.emplace(folder.parent_path(), ".kontrol");
    opened = scratch->get_path() / "bog";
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

Unpacked_Ravnbok_backup::Unpacked_Ravnbok_backup(fs::path const& archive) : unpack_folder_("unpack")
{
  tar::unpack(unpack_folder_.get_path(), archive, nullptr);
}

Unpacked_Ravnbok_system_backup::Unpacked_Ravnbok_system_backup(fs::path const& archive)
    : unpack_folder_("unpack"),
      user_files_(holding_an_index(unpacked(unpack_folder_.get_path(), archive)), std::u8string(), std::u8string())
{
}

fs::path Unpacked_Ravnbok_system_backup::get_book_folder(std::u8string const& name) const
{
  return user_files_.internal_get_book_folder(name);
}

void Ravnbok_user_files::restore_system(fs::path const& unpacked_folder)
{
  Log_debug() << "restore_system from " << unpacked_folder.native();
  auto const restored = Ravnbok_user_files(holding_an_index(unpacked_folder), {}, {}).get_index();
  auto const all = internal::waiting_for_busy_book([this] { return All_books_lock(this); }, nullptr);

  // Every book is copied into the user folder and checked before any
  // current book is touched.
  temporary_directory const staging(user_file_dir_, ".gendan");
  std::set<std::u8string> names;
  for (std::size_t i = 0; i < restored.size(); ++i) {
    auto const& row = restored[i];
    try {
      if (row.book_name.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
      if (!names.insert(row.book_name).second)
        throw std::runtime_error(composer() << "Et regnskab med navn\n\"" << row.book_name << "\"\n findes allerede");
      auto const staged = staging.get_path() / std::to_string(i + 1);
      copy_book_folder(unpacked_folder / row.folder_name(), staged);
      verify_book_folder(*this, staged, row.book_name);
    } catch (std::exception const& e) {
      Log_error() << "restore_system: book \"" << row.book_name << "\": " << e.what();
      throw std::runtime_error(composer() << "Regnskabet \"" << row.book_name
                                          << "\" i sikkerhedskopien kan ikke indlæses:\n"
                                          << e.what());
    }
  }

  // The current books step aside into one folder, the new ones take the
  // lowest free numbers, and the new index makes the change; up to then,
  // every rename is undone on failure.
  auto const parked = unused_name(user_file_dir_, ".erstattet");
  fs::create_directory(parked);
  std::vector<std::pair<fs::path, fs::path>> renamed;
  auto const rename = [&](fs::path const& from, fs::path const& to) {
    fs::rename(from, to);
    renamed.emplace_back(from, to);
  };
  try {
    for (auto const& row : all.index_rows()) {
      auto const folder = user_file_dir_ / row.folder_name();
      if (fs::exists(fs::symlink_status(folder))) rename(folder, parked / row.folder_name());
    }
    std::vector<Index_entry> entries;
    int number = 0;
    for (std::size_t i = 0; i < restored.size(); ++i) {
      do
        ++number;
      while (fs::exists(fs::symlink_status(user_file_dir_ / std::to_string(number))));
      rename(staging.get_path() / std::to_string(i + 1), user_file_dir_ / std::to_string(number));
      entries.emplace_back(number, restored[i].book_name);
    }
    internal_put_index(entries);
  } catch (std::exception const& e) {
    Log_error() << "restore_system: " << e.what() << ", putting the current books back";
    bool undone = true;
    for (auto step = renamed.rbegin(); step != renamed.rend(); ++step) {
      std::error_code error;
      fs::rename(step->second, step->first, error);
      if (error) {
        Log_error() << "restore_system could not move " << quoted_path(step->second) << " back: " << error.message();
        undone = false;
      }
    }
    if (!undone)
      throw std::runtime_error(composer() << e.what() << "\nRegnskaberne kunne ikke sættes tilbage på plads; de ligger i "
                                          << quoted_path(parked));
    std::error_code ignored;
    fs::remove(parked, ignored);
    throw;
  }
  std::error_code error;
  fs::remove_all(parked, error);
  if (error) Log_warning() << "restore_system could not remove " << quoted_path(parked) << ": " << error.message();
}

void Ravnbok_user_files::replace_book(std::u8string const& name, std::function<void()> const& make_new)
{
  auto held = internal::waiting_for_busy_book([&] { return get_book(name); }, nullptr);
  auto const folder = held.get_book_folder();
  auto const parked = unused_name(user_file_dir_, ".erstattet");
  int number = 0;
  // A book whose folder is gone is replaced all the same: the restore is
  // its way back.
  bool const had_folder = fs::exists(fs::symlink_status(folder));
  {
    auto const lock = lock_index();
    auto entries = internal_get_index();
    auto const row =
        std::find_if(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; });
    if (row == entries.end())
      throw std::runtime_error(composer() << "Kunne ikke finde regnskabet \"" << name << '"');
    number = row->folder_number;
    std::error_code error;
    if (had_folder) fs::rename(folder, parked, error);
    if (error)
      throw std::runtime_error(composer() << "Regnskabsfolderen " << quoted_path(folder)
                                          << " kunne ikke flyttes til side: " << error.message());
    entries.erase(row);
    try {
      internal_put_index(entries);
    } catch (std::exception const&) {
      std::error_code ignored;
      if (had_folder) fs::rename(parked, folder, ignored);
      throw;
    }
  }
  // The new book may well take the old folder's number, and its lock.
  held = Book_owner();

  // Back under its old number when that is still free, else the lowest free
  // one; false when it cannot be put back.
  auto const put_back = [&]() noexcept {
    try {
      auto const lock = lock_index();
      auto entries = internal_get_index();
      if (std::any_of(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; }))
        return false;
      std::set<int> used;
      for (auto const& entry : entries) used.insert(entry.folder_number);
      auto const taken = [&](int n) {
        return used.contains(n) || fs::exists(fs::symlink_status(user_file_dir_ / std::to_string(n)));
      };
      int target = number;
      if (taken(target))
        for (target = 1; taken(target); ++target) {
        }
      auto const place = user_file_dir_ / std::to_string(target);
      if (had_folder) fs::rename(parked, place);
      entries.emplace_back(target, name);
      try {
        internal_put_index(entries);
      } catch (std::exception const&) {
        std::error_code ignored;
        if (had_folder) fs::rename(place, parked, ignored);
        throw;
      }
      return true;
    } catch (std::exception const& e) {
      Log_error() << "replace_book could not put back \"" << name << "\": " << e.what();
      return false;
    }
  };
  try {
    make_new();
  } catch (std::exception const& e) {
    if (put_back()) throw;
    composer message;
    message << e.what() << "\nDet tidligere regnskab \"" << name << "\" kunne ikke sættes tilbage på plads";
    if (had_folder) message << "; det ligger i " << quoted_path(parked);
    throw std::runtime_error(message);
  }
  std::error_code error;
  fs::remove_all(parked, error);
  if (error) Log_warning() << "replace_book could not remove " << quoted_path(parked) << ": " << error.message();
}

Book restore_book(Ravnbok_user_files& user_files, General_settings const& general_settings,
                  Temporary_settings const& temporary_settings, fs::path const& folder, bool replace_existing)
{
  if (replace_existing) {
    auto const name = get_fingerprint_protected_metadata(Book_paths(folder).metadata()).get_book_name();
    if (!name.empty() && user_files.book_exists(name)) {
      std::optional<Book> restored;
      user_files.replace_book(name, [&] { restored.emplace(user_files, general_settings, temporary_settings, folder); });
      return std::move(*restored);
    }
  }
  return Book(user_files, general_settings, temporary_settings, folder);
}

}  // namespace quorix
