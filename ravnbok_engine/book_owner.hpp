// The exclusive hold on one book folder, across processes and threads: the
// folder's lock for as long as the owner lives, and, for a folder only just
// made, its index row once the creator commits it, else its removal. Whoever
// takes the lock first finishes what a stopped change left in the folder.
#pragma once

#include <filesystem>
#include <string>

#include "quorix/sentinel.hpp"

namespace quorix {

class Lineage;
class Metadata;
class Ravnbok_user_files;

class Book_owner {
public:
  // Owns nothing; committed, so it removes nothing.
  Book_owner() = default;
  // Locks the folder with one attempt: Sentinel::lock_failed when anybody
  // else holds it. Then undoes every change of the folder that was stopped
  // and removes the files such changes leave; std::runtime_error when that
  // fails.
  Book_owner(Ravnbok_user_files* user_files, std::u8string const& book_name, std::filesystem::path const& book_folder,
             bool committed);
  Book_owner(Book_owner&& other) noexcept;
  // The target's previous hold goes with `other` and ends with it.
  Book_owner& operator=(Book_owner&& other) noexcept;
  Book_owner(Book_owner const&) = delete;
  Book_owner& operator=(Book_owner const&) = delete;
  ~Book_owner();

  // The folder is complete and on disk: it gets its index row and stays
  // when the owner goes. Throws, leaving the owner uncommitted, when the
  // row cannot be written or the name was taken meanwhile.
  void commit();
  // The index took the folder's row in a change of the caller's
  // (Ravnbok_user_files::index_new_book): the owner is committed.
  void indexed() { committed_ = true; }

  std::filesystem::path get_book_folder() const { return book_folder_; }
  std::u8string get_book_name() const { return book_name_; }
  std::filesystem::path get_metadata_path() const;
  std::filesystem::path get_lineage_path() const;
  // Read under the lock this owner holds; a folder that is gone is told so.
  Metadata get_metadata() const;
  // Derived from the metadata when the folder has no lineage file.
  Lineage get_lineage(Metadata const& metadata) const;

  // The owner's name follows only when the index took the new name.
  void rename_book_in_index(std::u8string const& new_name);
  // The index took the new name in a change of the caller's.
  void renamed(std::u8string const& new_name) { book_name_ = new_name; }

  // Whether the book was changed after its last backup, or never backed up.
  // A backup stamp that records the book's identity tells exactly; an older
  // one only by the time, and a change in the same second counts as one
  // after it.
  bool book_changed_since_last_backup() const;

private:
  Ravnbok_user_files* user_files_ = nullptr;
  std::u8string book_name_;
  std::filesystem::path book_folder_;
  Sentinel folder_lock_;
  bool committed_ = true;
};

}  // namespace quorix
