/*
 * Holds one book folder from locking to release. Construction takes the lock and then lets
 * File_commit undo and sweep, so later reads meet a settled folder. After that, book_name_ and
 * committed_ decide what the destructor does: an empty name marks an owner with nothing to look
 * after, an uncommitted folder is discarded, a committed one stays. Index changes go through
 * user_files_, and the owner's own fields follow only once that call has returned.
 */
#include "ravnbok_engine/book_owner.hpp"

#include <utility>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/internal/book_folder_present.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/lineage.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Before anyone reads the folder: every change that was stopped is undone,
// and what stopped changes left, in the folder and its voucher folders, goes.
// A change of the whole folder (an upgrade, a restore over the book) is
// recorded beside it and undone first: it may have taken the folder away.
void recover(fs::path const& folder)
{
  File_commit::recover(File_commit::record_beside(folder));
  File_commit::recover_folder(folder);
  Book_paths const paths(folder);
  // The last sweep works beside the book, not in it, and is given the folder's name with a dot:
  // for a folder "bog" that is "bog.".
  int const removed = File_commit::sweep(folder) + File_commit::sweep(paths.vouchers_folder()) +
                      File_commit::sweep(paths.daybook_vouchers_folder()) +
                      File_commit::sweep(internal::folder_of(folder), folder.filename().native() + ".");
  if (removed > 0)
    logging::Log_info() << "removed " << removed << " files left by a stopped change in "
                        << quoted_path(folder);
}

}  // namespace

Book_owner::Book_owner(Ravnbok_user_files* user_files, std::u8string const& book_name, fs::path const& book_folder,
                       bool committed)
    : user_files_(user_files),
      book_name_(book_name),
      book_folder_(book_folder),
      folder_lock_(book_folder, 1),
      committed_(committed)
{
  // The lock member is already taken when the body runs. If this throws, ~Book_owner does not run;
  // the members are destroyed, and the lock with them.
  recover(book_folder_);
}

// The source is left with an empty name and committed_ true, so its destructor neither removes a
// record nor discards the folder that now belongs here.
Book_owner::Book_owner(Book_owner&& other) noexcept
    : user_files_(other.user_files_),
      book_name_(std::exchange(other.book_name_, {})),
      book_folder_(std::move(other.book_folder_)),
      folder_lock_(std::move(other.folder_lock_)),
      committed_(std::exchange(other.committed_, true))
{
}

// All five fields change places together, so a pending discard stays with its own folder and lock.
Book_owner& Book_owner::operator=(Book_owner&& other) noexcept
{
  std::swap(user_files_, other.user_files_);
  std::swap(book_name_, other.book_name_);
  std::swap(book_folder_, other.book_folder_);
  std::swap(folder_lock_, other.folder_lock_);
  std::swap(committed_, other.committed_);
  return *this;
}

Book_owner::~Book_owner()
{
  if (!book_name_.empty() && committed_)
    File_commit::remove_if_done(File_commit::record_beside(Book_paths(book_folder_).metadata()));
  if (book_name_.empty() || committed_) return;
  oops::precondition(user_files_ != nullptr, "~Book_owner", "user_files != nullptr");
  // Members are destroyed after this body, so folder_lock_ still exists here and can be handed on
  // with the folder.
  user_files_->discard_new_book_folder(book_folder_, folder_lock_);
}

void Book_owner::commit()
{
  if (committed_) return;
  oops::precondition(user_files_ != nullptr, "commit", "user_files != nullptr");
  user_files_->index_new_book(*this);
  // Set last: when index_new_book throws, the flag stays false and the destructor discards the
  // folder.
  committed_ = true;
}

fs::path Book_owner::get_metadata_path() const { return Book_paths(book_folder_).metadata(); }

fs::path Book_owner::get_lineage_path() const { return Book_paths(book_folder_).lineage(); }

Metadata Book_owner::get_metadata() const
{
  internal::require_book_folder(book_folder_);
  return get_fingerprint_protected_metadata(get_metadata_path());
}

Lineage Book_owner::get_lineage(Metadata const& metadata) const
{
  // Only a missing file leads to the derived lineage; what the reader throws goes on to the
  // caller.
  if (fs::exists(get_lineage_path())) return get_fingerprint_protected_lineage(get_lineage_path());
  return Lineage(metadata);
}

void Book_owner::rename_book_in_index(std::u8string const& new_name)
{
  oops::precondition(user_files_ != nullptr, "rename_book_in_index", "user_files != nullptr");
  user_files_->rename_book_in_index(*this, new_name);
  book_name_ = new_name;
}

bool Book_owner::book_changed_since_last_backup() const
{
  auto const metadata = get_metadata();
  auto const stamp = [](std::u8string const& text) {
    return text.empty() ? Simple_date_time() : local_from_possibly_zulu_string(text);
  };
  auto const backed_up = stamp(metadata.get_last_backup_time_string());
  // Covers an empty stamp and one that cannot be read as a time.
  if (!backed_up.is_valid()) return true;
  if (auto const uuid = metadata.get_backed_up_uuid(); !uuid.empty()) return uuid != metadata.get_current_uuid();
  // Last update 10:00:05 and backup 10:00:05 give true; an update at 10:00:04 gives false.
  return !(stamp(metadata.get_last_update_time_string()) < backed_up);
}

}  // namespace quorix
