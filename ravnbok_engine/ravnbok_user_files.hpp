// The user data folder: the book index "index.csv" that says which numbered
// folder holds which book, the creation, lookup, renaming and removal of book
// folders, and the user's settings. The books' own files belong to the book;
// the locks on single book folders to Book_owner.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quorix/non_negative_double.hpp"
#include "quorix/sentinel.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/file_commit.hpp"

namespace quorix {

class Ravnbok_user_files {
public:
  // One row of the index: the book's folder number and its name, the key by
  // which every operation finds a book.
  struct Index_entry {
    Index_entry(int folder_number, std::u8string const& book_name)
        : folder_number(folder_number), book_name(book_name)
    {
    }
    // Fewer than two fields give folder 0 and no name; a first field that is
    // no number throws what std::stoi throws.
    explicit Index_entry(std::vector<std::u8string> const& fields);

    std::u8string folder_name() const;
    std::vector<std::u8string> to_fields() const;
    friend bool operator<(Index_entry const& a, Index_entry const& b) { return a.folder_number < b.folder_number; }

    int folder_number = 0;
    std::u8string book_name;
  };

  class All_books_lock;
  class Index_change;

  static inline std::u8string const zoom_factor_key = u8"zoom";
  static inline std::u8string const latest_voucher_load_key = u8"læs_bilag";
  static inline std::u8string const latest_voucher_save_key = u8"kopi_bilag";
  static inline std::u8string const latest_pdf_print_key = u8"pdf_udskrift";
  static inline std::u8string const latest_backup_dir_key = u8"backup";
  static inline std::u8string const latest_restore_dir_key = u8"restore";
  static inline std::u8string const latest_post_close_entries_save_key = u8"skriv_kladdeposter";
  static inline std::u8string const latest_invoice_save_key = u8"kopi_faktura";
  static inline std::u8string const autoback_key = u8"autokopi";

  // The folder must exist. Undoes a change of the index that was stopped,
  // removes what stopped changes left, creates a missing index and reads
  // the settings; throws when the index is damaged or written by a newer
  // version.
  Ravnbok_user_files(std::filesystem::path const& user_folder, std::u8string const& version_information,
                     std::u8string const& short_version);
  // True when the constructor would only read the folder, or create the
  // index of an empty one: it holds an index and nothing a stopped change
  // left (a record, a staged file, a marked or empty book folder). Reads
  // only; a folder it cannot read gives false.
  static bool opening_touches_no_book(std::filesystem::path const& user_folder);
  Ravnbok_user_files(Ravnbok_user_files const&) = delete;
  Ravnbok_user_files& operator=(Ravnbok_user_files const&) = delete;
  Ravnbok_user_files& operator=(Ravnbok_user_files&&) = default;

  // Each of these takes the index lock for its whole run. Whoever takes it
  // first undoes a change of the index that a stopped run left.
  std::vector<Index_entry> get_index() const;
  // In Danish order.
  std::vector<std::u8string> get_book_names() const;
  bool exists(std::u8string const& name) const;
  bool book_exists(std::u8string const& name) const;
  // An uncommitted owner of a new, empty, locked folder that has no index
  // row yet: committing the owner gives it one, else the folder goes again.
  // A folder left by a creation that was stopped goes at the next one.
  Book_owner new_book_folder(std::u8string const& name);
  // The row of an owner's new folder, as one change with the removal of
  // the folder's mark; the name is refused when present by now.
  void index_new_book(Book_owner const& owner);
  // The same, put into the caller's change of the index, which the caller
  // makes, telling the owner then (Book_owner::indexed).
  void index_new_book(Book_owner const& owner, Index_change& change);
  // Removes a new folder that never got its row; `held` is its lock, void
  // afterwards.
  void discard_new_book_folder(std::filesystem::path const& folder, Sentinel& held) noexcept;
  Book_owner get_book(std::u8string const& name);
  void rename_book_in_index(Book_owner const& owner, std::u8string const& new_name);
  // `held` is the caller's lock on the book's folder, or void to lock it
  // here; either way it is void afterwards.
  void remove_book_folder(std::u8string const& name, Sentinel& held);
  void remove_book_folder(std::u8string const& name);
  void best_effort_remove_book_folder(std::u8string const& name);

  // Backup archives (backups.cpp). Each is written unseen beside the target
  // (archive_file.hpp) and takes its name only when complete, so a failed,
  // cancelled or stopped backup leaves an earlier file of that name as it
  // was. A book folder that holds anything but files and folders is
  // refused, naming it. `on_exit` runs once at the very end, after every
  // lock is released. `stamp` records the backup time and the book's
  // identity in its master data once the archive is in place; the archived
  // master data carries them already.
  void backup_book(Book_owner const& owner, std::filesystem::path const& target, std::atomic<bool> const* cancel,
                   std::function<void()> on_exit, bool stamp) const;
  void backup_book(Book_owner const& owner, std::filesystem::path const& target, bool stamp) const;
  // The index and every indexed book, with all books locked. Like the
  // restores and the automatic backup, it waits a moment for a book that is
  // busy (internal/busy_book.hpp) before it tells of a book in use.
  void backup_system(std::filesystem::path const& target, std::atomic<bool> const* cancel,
                     std::function<void()> on_exit);
  // A book backup into the folder for every book changed since its last
  // backup or named in `always`. Goes on past a failing book and throws
  // one error naming every book that failed; `done` gets those backed up.
  // A book still in use after the wait for a busy one is skipped with a
  // warning in the log: the program that holds it backs it up itself.
  void backup_changed_books(std::filesystem::path const& target_directory, std::set<std::u8string> const& always,
                            std::function<std::filesystem::path(Book_owner const&)> file_name,
                            std::atomic<bool> const* cancel, std::function<void()> on_exit,
                            std::vector<std::u8string>* done);
  // Whether backup_changed_books with `always` may back up a book, told by
  // the books' own files alone: a book it cannot tell of now (in use,
  // unreadable) counts as one.
  bool has_books_to_back_up(std::set<std::u8string> const& always);

  // Replaces every book by those of an unpacked system backup (restore.cpp).
  // Every book is copied and checked before any current book is touched,
  // and folders and index then change as one commit: on any failure, or a
  // crash, the current books and index stay as they were. The cancel flag,
  // when given, is looked at between the books, between the files copied
  // and before the commit (user_cancel).
  void restore_system(std::filesystem::path const& unpacked_folder, std::atomic<bool> const* cancel = nullptr);
  // `make_new` makes the book of that name anew in the empty folder whose
  // owner it is given, beside the book's folder, which the new one then
  // replaces as one change; the index row stays. Returns the owner of the
  // book's folder, which now holds the new book. When anything throws the
  // old book stays as it was. A book still in use after a moment throws
  // Sentinel::lock_failed before anything changes.
  Book_owner replace_book(std::u8string const& name, std::function<void(Book_owner)> const& make_new);

  std::filesystem::path get_upload_dir() const { return upload_dir_; }
  std::u8string get_version_information_string() const { return version_information_; }
  std::u8string get_short_version_string() const { return short_version_; }

  // The caller of these holds the index lock.
  std::vector<Index_entry> internal_get_index() const;
  // With the change, when one is given.
  void internal_put_index(std::vector<Index_entry> const& entries, File_commit* change = nullptr);
  // Makes a change that holds the index; its failure is told as the
  // index's.
  void internal_commit(File_commit& change) const;
  Book_owner internal_get_book(std::u8string const& name);
  std::filesystem::path internal_get_book_folder(std::u8string const& name) const;

  std::vector<std::u8string> index_header(std::u8string const& version_information) const;

  // Settings. Getters fall back to their defaults, setters swallow every
  // error: a preference never stops the program.
  non_negative_double get_zoom_factor() const;
  void set_zoom_factor(non_negative_double zoom);
  // An empty path unless an existing folder is stored under the key.
  std::filesystem::path get_dir(std::u8string const& key) const;
  // Stores the folder's absolute path, or clears the key for anything that
  // is not an existing folder.
  void set_dir(std::u8string const& key, std::filesystem::path const& folder);
  // The two halves of those without the look at the folder, for a caller
  // that asks whether the folder is there where a share that has stopped
  // answering holds nothing it needs: the folder stored under the key,
  // whatever it is now; and `folder` stored as it is given (the absolute
  // path of a folder found there, or empty to clear the key).
  std::filesystem::path stored_dir(std::u8string const& key) const;
  void store_dir(std::u8string const& key, std::filesystem::path const& folder);
  // Whether the path names a folder now. Waits as long as the folder's file
  // system does: without end on a share that has stopped answering.
  static bool is_folder(std::filesystem::path const& path);
  // Throws when the file cannot be written.
  void save_settings();

  std::filesystem::path get_latest_voucher_load_directory() const { return get_dir(latest_voucher_load_key); }
  void set_latest_voucher_load_directory(std::filesystem::path const& p) { set_dir(latest_voucher_load_key, p); }
  std::filesystem::path get_latest_voucher_save_directory() const { return get_dir(latest_voucher_save_key); }
  void set_latest_voucher_save_directory(std::filesystem::path const& p) { set_dir(latest_voucher_save_key, p); }
  std::filesystem::path get_latest_pdf_print_directory() const { return get_dir(latest_pdf_print_key); }
  void set_latest_pdf_print_directory(std::filesystem::path const& p) { set_dir(latest_pdf_print_key, p); }
  std::filesystem::path get_latest_backup_directory() const { return get_dir(latest_backup_dir_key); }
  void set_latest_backup_directory(std::filesystem::path const& p) { set_dir(latest_backup_dir_key, p); }
  std::filesystem::path get_latest_restore_directory() const { return get_dir(latest_restore_dir_key); }
  void set_latest_restore_directory(std::filesystem::path const& p) { set_dir(latest_restore_dir_key, p); }
  std::filesystem::path get_latest_post_close_entries_save_directory() const
  {
    return get_dir(latest_post_close_entries_save_key);
  }
  void set_latest_post_close_entries_save_directory(std::filesystem::path const& p)
  {
    set_dir(latest_post_close_entries_save_key, p);
  }
  std::filesystem::path get_latest_invoice_save_directory() const { return get_dir(latest_invoice_save_key); }
  void set_latest_invoice_save_directory(std::filesystem::path const& p) { set_dir(latest_invoice_save_key, p); }
  std::filesystem::path get_autoback_directory() const { return get_dir(autoback_key); }
  void set_autoback_directory(std::filesystem::path const& p) { set_dir(autoback_key, p); }

private:
  // About a second in all: no lock is waited for without bound.
  static constexpr int index_lock_attempts = 10;
  static constexpr int settings_lock_attempts = 10;

  // Takes the index lock and undoes a stopped change of the index first,
  // with the locks of the book folders that change reached into.
  Sentinel lock_index() const;
  // Removes staged and kept files of stopped index changes, and folders of
  // stopped creations that nobody holds.
  void internal_clean_up(std::vector<Index_entry> const& entries) const;
  // What stopped changes of the whole folder of book `number` left (`left`
  // among them), undone or removed unless the book is in use; returns how
  // many names went.
  int internal_clean_up_book(std::string const& number, std::vector<std::filesystem::path> const& left) const;
  void read_settings();

  std::u8string version_information_;
  std::u8string short_version_;
  std::filesystem::path user_file_dir_;
  std::filesystem::path index_path_;
  std::filesystem::path index_checksum_path_;
  std::filesystem::path settings_path_;
  std::filesystem::path upload_dir_;
  std::map<std::u8string, std::u8string> settings_;
};

}  // namespace quorix
