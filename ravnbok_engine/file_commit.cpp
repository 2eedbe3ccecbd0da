#include "ravnbok_engine/file_commit.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/internal/copy_to_new_file.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/intent_record.hpp"
#include "ravnbok_engine/internal/remove_path.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/scratch_folder.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;
using internal::folder_of;
using internal::remove_path;

namespace {

using internal::intent_record::armed_state;
using internal::intent_record::done_state;
using internal::intent_record::state_at;
using internal::intent_record::state_mark;
using internal::intent_record::written_state;

// The old bytes of a file written over are held in the record, in hex.
constexpr std::size_t largest_overwritten = 4096;
constexpr std::string_view record_suffix = ".intent";
constexpr std::string_view keep_failure = " kunne ikke gemmes";

// What, the path in quotes, what follows it, and the cause.
[[noreturn]] void throw_step_error(std::string_view what, fs::path const& path, int error,
                                   std::string_view after = {})
{
  auto reason = file_error_reason(error, path);
  std::string const message = composer() << what << ' ' << quoted_path(path) << after << ": " << reason;
  logging::Log_error() << message << " [" << std::strerror(error) << ']';
  throw File_error(message, error, std::move(reason));
}

// Folders that cannot be synced at all are passed over; any other failure
// would leave the order of the steps to chance, so it stops the change.
void sync_or_throw(fs::path const& folder, fs::path const& named)
{
  if (Scratch_folder::holds(folder)) return;
  int const fd = system_calls::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw_step_error("Fejl ved skrivning af filen", named, errno);
  if (system_calls::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) {
    int const error = errno;
    ::close(fd);
    throw_step_error("Fejl ved skrivning af filen", named, error);
  }
  ::close(fd);
}

}  // namespace

File_commit::File_commit(fs::path record, Record form) : record_(std::move(record)), form_(form) {}

File_commit::~File_commit()
{
  close_files();
  if (record_fd_ >= 0) ::close(record_fd_);
  if (done_) return;
  for (auto const& entry : entries_)
    if (!entry.staged.empty()) remove_path(entry.staged);
}

fs::path File_commit::record_beside(fs::path const& file)
{
  return folder_of(file) / ("~" + file.filename().native() + std::string(record_suffix));
}

bool File_commit::is_record(fs::path const& path)
{
  auto const name = path.filename().native();
  return name.starts_with('~') && name.ends_with(record_suffix);
}

fs::path File_commit::staging_name(fs::path const& target)
{
  return internal::name_beside(target, internal::staged_suffix);
}

void File_commit::replace(fs::path const& target, fs::path const& staged, Synced synced)
{
  oops::precondition(!done_, "replace", "!done_");
  oops::precondition(folder_of(target) == folder_of(staged), "replace", "staged beside target");
  // Written twice in one change: the later version is the one that counts.
  std::erase_if(entries_, [&](Entry const& entry) { return (entry.append || entry.overwrite) && entry.target == target; });
  for (auto& entry : entries_) {
    if (entry.target != target || entry.staged.empty()) continue;
    remove_path(entry.staged);
    entry.staged = staged;
    entry.sync_staged = synced == Synced::by_commit;
    return;
  }
  Entry entry;
  entry.target = target;
  entry.staged = staged;
  entry.sync_staged = synced == Synced::by_commit;
  entries_.push_back(std::move(entry));
}

void File_commit::append(fs::path const& target, Known_file const& old, std::string bytes)
{
  oops::precondition(!done_, "append", "!done_");
  // Written twice in one change: the later version, which begins with the
  // same file, is the one that counts.
  std::erase_if(entries_, [&](Entry const& entry) {
    if (entry.target != target) return false;
    if (!entry.staged.empty()) remove_path(entry.staged);
    return true;
  });
  Entry entry;
  entry.target = target;
  entry.existed = true;
  entry.append = true;
  entry.old_size = old.size;
  entry.old_fingerprint = MD5Sum(old.digest).finalize();
  entry.bytes = std::move(bytes);
  entry.device = old.device;
  entry.inode = old.inode;
  entries_.push_back(std::move(entry));
}

void File_commit::overwrite(fs::path const& target, std::string bytes)
{
  oops::precondition(!done_, "overwrite", "!done_");
  std::erase_if(entries_, [&](Entry const& entry) {
    if (entry.target != target) return false;
    oops::precondition(!entry.append, "overwrite", "one entry per file");
    if (!entry.staged.empty()) remove_path(entry.staged);
    return true;
  });
  Entry entry;
  entry.target = target;
  entry.existed = true;
  entry.overwrite = true;
  entry.bytes = std::move(bytes);
  entries_.push_back(std::move(entry));
}

void File_commit::remove(fs::path const& target)
{
  oops::precondition(!done_, "remove", "!done_");
  Entry entry;
  entry.target = target;
  entries_.push_back(std::move(entry));
}

std::map<fs::path, fs::path> File_commit::staged_files()
{
  std::map<fs::path, fs::path> staged;
  for (auto& entry : entries_) {
    if (entry.overwrite) stage(entry);
    if (!entry.staged.empty()) staged[entry.target] = entry.staged;
  }
  return staged;
}

void File_commit::commit()
{
  oops::precondition(!done_, "commit", "!done_");
  if (entries_.empty()) {
    done_ = true;
    return;
  }
  auto const record_folder = folder_of(record_);
  if (Scratch_folder::holds(record_folder)) {
    commit_in_scratch();
    return;
  }
  // A record kept in place stays for this change to write over.
  undo_stopped(record_, {});
  done_ = true;
  nonce_ = internal::intent_record::new_nonce();
  bool applying = false;
  bool renamed = false;
  // A record kept in place is done once marked so; one renamed into place
  // goes.
  auto const end_record = [&] {
    if (!record_in_place_) return !renamed || remove_path(record_);
    bool marked = true;
    if (record_fd_ >= 0) {
      marked = mark_record(done_state, false) == 0;
      ::close(std::exchange(record_fd_, -1));
    }
    // Made for this change, it goes with it; one kept from before stays.
    return marked && (!record_made_ || remove_path(record_));
  };
  try {
    grown_.clear();
    grow_in_place();
    keep_old_files();
    // The record and every kept file are on disk before any target changes.
    std::set<fs::path> folders;
    for (auto const& entry : entries_)
      if (!entry.kept.empty() && !entry.staged.empty()) folders.insert(folder_of(entry.target));
    if (write_record_in_place()) {
      for (auto const& folder : folders) sync_or_throw(folder, entries_.front().target);
      if (int const error = mark_record(armed_state, true))
        throw_step_error("Fejl ved skrivning af filen", entries_.front().target, error);
    } else {
      renamed = true;
      write_record();
      folders.insert(record_folder);
      for (auto const& folder : folders) sync_or_throw(folder, entries_.front().target);
    }

    applying = true;
    apply();
    // Until the record goes, a crash puts the old files back: the new ones
    // need be on disk only by then, and so are synced together here.
    auto const synced = sync_files();
    // Every new name is on disk before the record goes; files written in
    // place have no new names, and a file system synced whole after the
    // names changed holds them already.
    folders.clear();
    for (auto const& entry : entries_)
      if (!entry.append && !entry.overwrite) folders.insert(folder_of(entry.target));
    for (auto const& folder : folders) {
      struct stat status {};
      if (synced && ::stat(folder.c_str(), &status) == 0 && status.st_dev == *synced) continue;
      sync_or_throw(folder, entries_.front().target);
    }
    if (record_in_place_) {
      if (int const error = mark_record(done_state, true))
        throw_step_error("Fejl ved skrivning af filen", entries_.front().target, error);
      ::close(std::exchange(record_fd_, -1));
    } else if (system_calls::unlink(record_.c_str()) != 0) {
      throw_step_error("Fejl ved skrivning af filen", entries_.front().target, errno);
    }
  } catch (std::exception const&) {
    close_files();
    if (!applying) {
      // No target has changed: only what the change made itself goes.
      for (auto const& entry : entries_) {
        if (entry.append) continue;
        if (!entry.staged.empty()) remove_path(entry.staged);
        if (!entry.kept.empty() && !entry.staged.empty() && !entry.folder) remove_path(entry.kept);
      }
      end_record();
    } else if (!undo(entries_, false)) {
      if (record_fd_ >= 0) ::close(std::exchange(record_fd_, -1));
      logging::Log_error() << "a failed change could not be undone; " << quoted_path(record_) << " is left for later";
      throw;
    } else {
      end_record();
    }
    if (!record_in_place_) internal::sync_folder(record_folder);
    throw;
  }
  // Visible already; syncing makes it outlast a power failure.
  if (!record_in_place_) internal::sync_folder(record_folder);
  for (auto const& entry : entries_)
    if (!entry.kept.empty()) remove_path(entry.kept);
}

// A small file of a throw-away book written over where it lies: no second
// name to make and rename, and no cut to nothing first, after which the
// file system would write it out at its close. One of other names, or none
// yet, is written whole.
namespace {

void write_over_in_scratch(fs::path const& target, std::string_view bytes)
{
  int const fd = system_calls::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    if (fd >= 0) ::close(fd);
    write_whole_file(target, bytes);
    return;
  }
  bool const written = system_calls::pwrite_all(fd, bytes.data(), bytes.size(), 0) &&
                       (static_cast<std::uint64_t>(status.st_size) <= bytes.size() ||
                        system_calls::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
  int const error = errno;
  if (system_calls::close(fd) != 0 || !written)
    throw_step_error("Fejl ved skrivning af filen", target, written ? errno : error);
}

}  // namespace

void File_commit::commit_in_scratch()
{
  // A book that is thrown away need not outlive a crash: its new files take
  // their places without a record or kept copies, sparing the file system
  // most of a change's calls. The old file goes first: a rename over it
  // would make the file system write the new one out at once.
  done_ = true;
  for (auto& entry : entries_) {
    if (entry.append) {
      write_in_place(entry);
      if (system_calls::close(std::exchange(entry.fd, -1)) != 0)
        throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
      continue;
    }
    if (entry.overwrite) {
      write_over_in_scratch(entry.target, entry.bytes);
      continue;
    }
    if (!remove_path(entry.target)) throw_step_error("Filen", entry.target, errno ? errno : EIO, " kunne ikke slettes");
    if (!entry.staged.empty() && system_calls::rename(entry.staged.c_str(), entry.target.c_str()) != 0)
      throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
  }
}

void File_commit::grow_in_place()
{
  // Reads exactly count bytes at the place, or fails.
  auto const read_at = [](int fd, char* into, std::size_t count, std::uint64_t at) {
    while (count > 0) {
      ssize_t const n = ::pread(fd, into, count, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      into += n;
      count -= static_cast<std::size_t>(n);
      at += static_cast<std::uint64_t>(n);
    }
    return true;
  };
  for (auto& entry : entries_) {
    if (entry.append || entry.overwrite || entry.staged.empty()) continue;
    int const old_fd = ::open(entry.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (old_fd < 0) continue;
    int const new_fd = ::open(entry.staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat old_status {};
    struct stat new_status {};
    // Other names of the file (a copy made by links) keep its old bytes.
    bool grows = new_fd >= 0 && ::fstat(old_fd, &old_status) == 0 && ::fstat(new_fd, &new_status) == 0 &&
                 S_ISREG(old_status.st_mode) && S_ISREG(new_status.st_mode) && old_status.st_nlink == 1 &&
                 old_status.st_size > 0 && new_status.st_size >= old_status.st_size;
    auto const old_size = static_cast<std::uint64_t>(old_status.st_size);
    MD5Sum sum;
    sum.update(file_checksum_salt);
    std::string bytes;
    if (grows) {
      std::vector<char> old_block(static_cast<std::size_t>(std::min<std::uint64_t>(old_size, 1 << 20)));
      std::vector<char> new_block(old_block.size());
      for (std::uint64_t at = 0; grows && at < old_size;) {
        auto const count = static_cast<std::size_t>(std::min<std::uint64_t>(old_block.size(), old_size - at));
        grows = read_at(old_fd, old_block.data(), count, at) && read_at(new_fd, new_block.data(), count, at) &&
                std::equal(old_block.begin(), old_block.begin() + static_cast<std::ptrdiff_t>(count), new_block.begin());
        sum.update(std::string_view(old_block.data(), count));
        at += count;
      }
      bytes.resize(static_cast<std::size_t>(static_cast<std::uint64_t>(new_status.st_size) - old_size));
      grows = grows && read_at(new_fd, bytes.data(), bytes.size(), old_size);
    }
    ::close(old_fd);
    if (new_fd >= 0) ::close(new_fd);
    if (!grows) continue;
    grown_.push_back({entry.target, static_cast<std::uint64_t>(new_status.st_dev),
                      static_cast<std::uint64_t>(new_status.st_ino)});
    remove_path(entry.staged);
    entry.staged.clear();
    entry.sync_staged = false;
    entry.append = true;
    entry.existed = true;
    entry.old_size = old_size;
    entry.old_fingerprint = sum.finalize();
    entry.bytes = std::move(bytes);
    entry.device = static_cast<std::uint64_t>(old_status.st_dev);
    entry.inode = static_cast<std::uint64_t>(old_status.st_ino);
  }
}

bool File_commit::keeps_known(fs::path const& target, Known_file& file) const
{
  for (auto const& grown : grown_) {
    if (grown.target != target || file.device != grown.staged_device || file.inode != grown.staged_inode) continue;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) return false;
    file.device = static_cast<std::uint64_t>(status.st_dev);
    file.inode = static_cast<std::uint64_t>(status.st_ino);
    break;
  }
  return file.take_times_from(target);
}

void File_commit::keep_old_files()
{
  for (auto& entry : entries_) {
    if (entry.overwrite) read_old_bytes(entry);
    if (entry.append || entry.overwrite) continue;
    struct stat status {};
    if (::lstat(entry.target.c_str(), &status) != 0) {
      if (errno != ENOENT) throw_step_error("Den hidtidige udgave af filen", entry.target, errno, keep_failure);
      continue;
    }
    entry.existed = true;
    entry.folder = S_ISDIR(status.st_mode);
    // A removed path, and a replaced folder, are renamed aside when the
    // change is made.
    if (entry.staged.empty() || entry.folder) {
      entry.kept = internal::name_beside(entry.target, internal::kept_suffix);
      continue;
    }
    for (int attempt = 1;; ++attempt) {
      auto const kept = internal::name_beside(entry.target, internal::kept_suffix);
      if (system_calls::link(entry.target.c_str(), kept.c_str()) == 0) {
        entry.kept = kept;
        break;
      }
      int const error = errno;
      if (error == EEXIST && attempt < 100) continue;
      if (!internal::links_unsupported(error))
        throw_step_error("Den hidtidige udgave af filen", entry.target, error, keep_failure);
      if (auto const failure = internal::copy_to_new_file(entry.target, kept))
        throw_step_error("Den hidtidige udgave af filen", entry.target, failure->error, keep_failure);
      entry.kept = kept;
      break;
    }
  }
}

std::string File_commit::record_text(char state, Naming naming) const
{
  internal::intent_record::Text text(nonce_, state);
  if (naming == Naming::the_files)
    for (auto const& entry : entries_) text.add(folder_of(record_), entry);
  return text.finish();
}

void File_commit::write_record() const
{
  // Complete or absent: a record is written aside and renamed into place,
  // armed by its rename. The change syncs the folder next.
  auto const text = record_text(armed_state);
  try {
    Staged_file record(record_);
    record.write(text);
    record.commit(Staged_file::Folder_sync::by_caller);
  } catch (File_error const& e) {
    throw_step_error("Fejl ved skrivning af filen", entries_.front().target, e.error());
  }
}

bool File_commit::write_record_in_place()
{
  if (form_ != Record::in_place) return false;
  if (std::any_of(entries_.begin(), entries_.end(), [](Entry const& e) { return e.folder; })) return false;
  auto const failed = [&](int error) { throw_step_error("Fejl ved skrivning af filen", entries_.front().target, error); };
  record_in_place_ = true;
  int fd = system_calls::open(record_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    // Made once, whole and done, as any record is: from then on only ever
    // written over, its name and heading are never in doubt.
    try {
      Staged_file record(record_);
      record.write(record_text(done_state, Naming::no_file));
      record.commit(Staged_file::Folder_sync::by_caller);
    } catch (File_error const& e) {
      failed(e.error());
    }
    record_made_ = true;
    sync_or_throw(folder_of(record_), entries_.front().target);
    fd = system_calls::open(record_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    if (errno != ELOOP) failed(errno);
    record_in_place_ = false;
    return false;
  }
  record_fd_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) failed(errno);
  // Not a record of ours to write over: a rename puts one in its place.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    ::close(std::exchange(record_fd_, -1));
    record_in_place_ = false;
    return false;
  }
  // What follows the new record's end is left of a longer one before it;
  // only its own lines carry its tags.
  auto const text = record_text(written_state);
  if (!system_calls::pwrite_all(fd, text.data(), text.size(), 0) || system_calls::fdatasync(fd) != 0) failed(errno);
  return true;
}

int File_commit::mark_record(char state, bool through_seam) noexcept
{
  auto const at = static_cast<off_t>(state_at);
  // Armed, it is not synced: the record was synced whole before it, so a
  // crash that loses the mark leaves a whole record, undone all the same.
  bool const sync = state == done_state;
  // The state and its check in one write, within the first block.
  auto const mark = state_mark(nonce_, state);
  bool const marked = through_seam ? system_calls::pwrite_all(record_fd_, mark.data(), mark.size(), at) &&
                                         (!sync || system_calls::fdatasync(record_fd_) == 0)
                                   : ::pwrite(record_fd_, mark.data(), mark.size(), at) ==
                                             static_cast<ssize_t>(mark.size()) &&
                                         (!sync || ::fdatasync(record_fd_) == 0);
  if (marked) return 0;
  int const error = errno;
  logging::Log_error() << "could not mark " << quoted_path(record_) << " '" << state << "': " << std::strerror(error);
  return error;
}

void File_commit::apply()
{
  for (auto& entry : entries_) {
    if (entry.append || entry.overwrite) {
      write_in_place(entry);
    } else if (entry.staged.empty()) {
      if (entry.existed && system_calls::rename(entry.target.c_str(), entry.kept.c_str()) != 0)
        throw_step_error("Filen", entry.target, errno, " kunne ikke slettes");
    } else {
      if (entry.folder && system_calls::rename(entry.target.c_str(), entry.kept.c_str()) != 0)
        throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
      if (system_calls::rename(entry.staged.c_str(), entry.target.c_str()) != 0)
        throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
    }
  }
}

// Only onto the very file the new bytes were made for, as it was read: an
// append at its old end, an overwrite from its start. The file stays open
// for the sync that puts the bytes on disk before the change may count as
// made.
void File_commit::write_in_place(Entry& entry)
{
  if (entry.fd < 0) entry.fd = system_calls::open(entry.target.c_str(), O_WRONLY | O_CLOEXEC);
  if (entry.fd < 0) throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
  auto const failed = [&](int error) { throw_step_error("Fejl ved skrivning af filen", entry.target, error); };
  struct stat status {};
  if (::fstat(entry.fd, &status) != 0) failed(errno);
  if (static_cast<std::uint64_t>(status.st_dev) != entry.device ||
      static_cast<std::uint64_t>(status.st_ino) != entry.inode ||
      static_cast<std::uint64_t>(status.st_size) != entry.old_size)
    failed(ESTALE);
  if (!entry.overwrite && ::lseek(entry.fd, static_cast<off_t>(entry.old_size), SEEK_SET) < 0) failed(errno);
  entry.appended = true;
  if (!system_calls::write_all(entry.fd, entry.bytes.data(), entry.bytes.size())) failed(errno);
  // A write as long as the old bytes or longer leaves nothing of them.
  if (entry.overwrite && entry.bytes.size() < entry.old_size &&
      system_calls::ftruncate(entry.fd, static_cast<off_t>(entry.bytes.size())) != 0)
    failed(errno);
}

// The file as read when the change began, for an undo to write back, and
// open to be written over; a file that is not there, or not a small one of
// one name, is staged instead.
void File_commit::read_old_bytes(Entry& entry)
{
  int const fd = system_calls::open(entry.target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT && errno != ELOOP)
      throw_step_error("Den hidtidige udgave af filen", entry.target, errno, keep_failure);
    stage(entry);
    return;
  }
  // Held by the entry at once: every way out closes it.
  entry.fd = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw_step_error("Den hidtidige udgave af filen", entry.target, errno, keep_failure);
  // A file with other names (a copy made by links, a snapshot) must keep
  // its bytes under them: it is replaced, not written over.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      static_cast<std::uint64_t>(status.st_size) > largest_overwritten) {
    ::close(std::exchange(entry.fd, -1));
    stage(entry);
    return;
  }
  entry.old_bytes.resize(static_cast<std::size_t>(status.st_size));
  for (std::size_t at = 0; at < entry.old_bytes.size();) {
    ssize_t const n = ::pread(fd, entry.old_bytes.data() + at, entry.old_bytes.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw_step_error("Den hidtidige udgave af filen", entry.target, n < 0 ? errno : EIO, keep_failure);
    at += static_cast<std::size_t>(n);
  }
  entry.old_size = entry.old_bytes.size();
  entry.device = static_cast<std::uint64_t>(status.st_dev);
  entry.inode = static_cast<std::uint64_t>(status.st_ino);
}

// Makes an entry to write over a file one that replaces it.
void File_commit::stage(Entry& entry)
{
  Staged_file file(entry.target);
  file.write(entry.bytes);
  file.close();
  entry.staged = file.release();
  entry.sync_staged = true;
  entry.overwrite = false;
  entry.existed = false;
  entry.bytes.clear();
  entry.bytes.shrink_to_fit();
}

// The files of a change are synced together: one sync of the file system
// when they share one, so that it commits them in one go rather than one by
// one; else writing out starts for every file before the first sync waits.
// Only the data and what finds it (the length) need be on disk: the times of
// change are no part of a book.
std::optional<dev_t> File_commit::sync_files()
{
  struct Opened {
    fs::path const* path;
    int fd;
  };
  std::vector<Opened> opened;
  // The one file system of more than one file, if they are all on one.
  auto const one_file_system = [](std::vector<Opened> const& files) -> std::optional<dev_t> {
    if (files.size() < 2) return std::nullopt;
    std::optional<dev_t> device;
    for (auto const& file : files) {
      struct stat status {};
      if (::fstat(file.fd, &status) != 0 || (device && *device != status.st_dev)) return std::nullopt;
      device = status.st_dev;
    }
    return device;
  };
  std::optional<dev_t> synced;
  auto const close_opened = [&] {
    bool closed = true;
    for (auto const& file : opened) closed = system_calls::close(file.fd) == 0 && closed;
    opened.clear();
    return closed;
  };
  try {
    for (auto& entry : entries_) {
      if (!entry.append && !entry.overwrite && !entry.sync_staged) continue;
      if (Scratch_folder::holds(entry.target)) continue;
      int fd = std::exchange(entry.fd, -1);
      if (fd < 0) fd = system_calls::open(entry.target.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw_step_error("Fejl ved skrivning af filen", entry.target, errno);
      opened.push_back({&entry.target, fd});
    }
    if (auto const device = one_file_system(opened)) {
      if (system_calls::syncfs(opened.front().fd) != 0)
        throw_step_error("Fejl ved skrivning af filen", *opened.front().path, errno);
      synced = device;
    } else {
      for (auto const& file : opened) ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      for (auto const& file : opened)
        if (system_calls::fdatasync(file.fd) != 0)
          throw_step_error("Fejl ved skrivning af filen", *file.path, errno);
    }
  } catch (...) {
    close_opened();
    throw;
  }
  if (!close_opened() || !close_files())
    throw_step_error("Fejl ved skrivning af filen", entries_.front().target, errno);
  return synced;
}

bool File_commit::close_files() noexcept
{
  bool closed = true;
  for (auto& entry : entries_)
    if (entry.fd >= 0) closed = system_calls::close(std::exchange(entry.fd, -1)) == 0 && closed;
  return closed;
}

}  // namespace quorix
