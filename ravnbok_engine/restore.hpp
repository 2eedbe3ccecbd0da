// Reading backup archives back: an archive unpacked into a folder of its own
// in the process's temporary folder, which lives exactly as long as the
// object, and the books restored from it. Writing the archives is the user
// files' (backups.hpp).
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_directory.hpp"

namespace quorix {

class Book;
struct General_settings;
struct Temporary_settings;

// A book backup unpacked: its folder is a book folder to restore from.
class Unpacked_Ravnbok_backup {
public:
  // "Filen ... kan ikke læses" or "Fejl under behandling af filen ..." when
  // the archive cannot be unpacked; nothing is left behind then. The cancel
  // flag, when given, is looked at between the archive's files and in each
  // one (user_cancel).
  explicit Unpacked_Ravnbok_backup(std::filesystem::path const& archive, std::atomic<bool> const* cancel = nullptr);

  std::filesystem::path get_book_folder() const { return unpack_folder_.get_path(); }

private:
  temporary_directory unpack_folder_;
};

// A system backup unpacked and opened as a user folder of its own.
class Unpacked_Ravnbok_system_backup {
public:
  // Besides the unpacking errors, refuses an archive without a book index
  // and one whose index fails its checks. Cancelled as the book backup's.
  explicit Unpacked_Ravnbok_system_backup(std::filesystem::path const& archive,
                                          std::atomic<bool> const* cancel = nullptr);

  // In Danish order.
  std::vector<std::u8string> get_book_names() const { return user_files_.get_book_names(); }
  // "Kunne ikke finde regnskabet" for a name the backup does not hold.
  std::filesystem::path get_book_folder(std::u8string const& name) const;
  // What restore_system takes.
  std::filesystem::path get_user_files_folder() const { return unpack_folder_.get_path(); }

private:
  temporary_directory unpack_folder_;
  Ravnbok_user_files user_files_;
};

// The book in an unpacked book folder as a new book of the user folder,
// read and verified. With `replace_existing`, a book of the same name is
// replaced: the restored one is made whole and verified beside it and then
// takes its folder as one change, so that a failure or a crash leaves the
// old one as it was. Without it, an existing name is refused. The cancel
// flag, when given, is looked at before the book is made, between the
// files it copies and, replacing one, before it takes the old one's place
// (user_cancel): stopped there, nothing changed.
Book restore_book(Ravnbok_user_files& user_files, General_settings const& general_settings,
                  Temporary_settings const& temporary_settings, std::filesystem::path const& folder,
                  bool replace_existing, std::atomic<bool> const* cancel = nullptr);

}  // namespace quorix
