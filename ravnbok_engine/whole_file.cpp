/*
 * Puts bytes under a temporary name beside the target, renames that file into place, and turns
 * system error numbers into Danish reasons. A Staged_file goes from open through write or
 * copy_from to sync and commit, or to close and release, where the caller takes over the temporary
 * file. fd_, synced_, closed_ and let_go_ record how far it has come, and the destructor cleans up
 * by them. copy_file_or_throw stages nothing but fails with the same File_error.
 */
#include "ravnbok_engine/whole_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"

namespace quorix {

namespace {

// A name beside the target that fits wherever the target's does: the name
// is cut, on a letter's boundary, so that the temporary one stays below
// 143 bytes, the shortest limit in use (an encrypted home folder).
std::filesystem::path temporary_name(std::filesystem::path const& target)
{
  // Leaves 42 bytes below that limit for what name_beside adds; a name of exactly 100 bytes is
  // kept whole.
  constexpr std::size_t longest_kept = 100;
  auto name = target.filename().native();
  if (name.size() > longest_kept) {
    // name[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut steps back to the letter's first byte: an "ø" on bytes 99 and 100 moves the cut from 100
    // to 99 and is dropped whole.
    auto cut = longest_kept;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return internal::name_beside(internal::folder_of(target) / name, internal::staged_suffix);
}

}  // namespace

namespace {

bool is_folder(std::filesystem::path const& path)
{
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::string reason_in_words(int error)
{
  switch (error) {
  case ENOSPC: return "der er ikke mere plads på disken";
  case EDQUOT: return "diskkvoten er opbrugt";
  case EFBIG: return "filen er blevet for stor";
  case EIO: return "I/O-fejl på disken";
  case EACCES:
  case EPERM: return "adgang nægtet";
  case EROFS: return "disken er skrivebeskyttet";
  case EEXIST: return "der findes allerede en fil med det navn";
  case EISDIR: return "der findes en folder med det navn";
  default: return composer() << "systemfejl " << error << " (" << std::strerror(error) << ')';
  }
}

// The system says only that some folder of the path is none: the nearest
// that is there and is a file is the one named.
std::string file_in_place_of_folder(std::filesystem::path const& path, std::string_view folder_word = "folder")
{
  // Climbs from the full path: for /a/b/c.pdf where b is a file, c.pdf is not found, then /a/b
  // exists and is named. A relative path ends as an empty one; the root is its own parent and
  // needs the break below.
  for (auto part = path; !part.empty(); part = part.parent_path()) {
    std::error_code error;
    auto const status = std::filesystem::status(part, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
      return composer() << quoted_path(part) << " er en fil, ikke en " << folder_word;
    if (part == part.parent_path()) break;
  }
  return composer() << "en del af stien er en fil, ikke en " << folder_word;
}

}  // namespace

std::string file_error_reason(int error, std::filesystem::path const& file)
{
  if (error == ENOENT) return is_folder(internal::folder_of(file)) ? "filen findes ikke" : "folderen findes ikke";
  if (error == ENOTDIR) return file_in_place_of_folder(file);
  return reason_in_words(error);
}

std::string folder_error_reason(int error, std::filesystem::path const& folder, Folder_word word)
{
  bool const mappe = word == Folder_word::mappe;
  if (error == ENOENT)
    return composer() << (mappe ? "mappen " : "folderen ") << quoted_path(internal::folder_of(folder)) << " findes ikke";
  if (error == ENOTDIR) return file_in_place_of_folder(folder, mappe ? "mappe" : "folder");
  return reason_in_words(error);
}

void copy_file_or_throw(std::filesystem::path const& from, std::filesystem::path const& to,
                        std::filesystem::copy_options options)
{
  std::error_code failure;
  std::filesystem::copy_file(from, to, options, failure);
  // A copy left out because of skip_existing sets no error and so returns here as a success.
  if (!failure) return;
  // Which side failed: a source that opens as a file was not it. The
  // library refuses a folder on either side as an invalid argument.
  std::string text;
  int error = failure.value();
  std::string reason;
  auto const unreadable = [&](int why, std::string because) {
    error = why;
    reason = std::move(because);
    text = composer() << "Filen " << quoted_path(from) << " kunne ikke læses: " << reason;
  };
  // Opened as the copy would have read it, but a pipe's open does not wait
  // for a writer.
  Regular_file const source(from);
  if (source.refused() == Regular_file::Refused::folder) {
    unreadable(EISDIR, "det er en folder, ikke en fil");
  } else if (source.refused() == Regular_file::Refused::not_a_file) {
    unreadable(EINVAL, "det er ikke en almindelig fil");
  } else if (!source.is_open()) {
    unreadable(source.error(), file_error_reason(source.error(), from));
  } else {
    // The source could be opened, so the target is blamed. EISDIR replaces the library's invalid
    // argument, for which reason_in_words has no Danish text.
    if (is_folder(to)) error = EISDIR;
    reason = file_error_reason(error, to);
    text = composer() << "Kunne ikke oprette filen " << quoted_path(to) << ": " << reason;
  }
  logging::Log_error() << text << " [" << failure.message() << ']';
  throw File_error(text, error, std::move(reason));
}

Staged_file::Staged_file(std::filesystem::path target) : target_(std::move(target))
{
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = temporary_name(target_);
    // O_EXCL makes the open fail rather than take over a file already there. Only that failure,
    // EEXIST, is tried again, up to 100 times in all.
    fd_ = system_calls::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  // A throw from here skips the destructor, as the object was never completed; no file was created
  // that it would have to remove.
  if (fd_ < 0) fail("Kunne ikke oprette filen", errno);
}

Staged_file::~Staged_file()
{
  if (fd_ >= 0) ::close(fd_);
  // After commit the temporary name is gone, and after release it is the caller's, so neither may
  // be unlinked here.
  if (let_go_) return;
  if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT)
    logging::Log_error() << "could not remove " << quoted_path(temporary_) << ": " << std::strerror(errno);
}

void Staged_file::write(std::string_view bytes)
{
  oops::precondition(fd_ >= 0, "write", "fd_ >= 0");
  if (!system_calls::write_all(fd_, bytes.data(), bytes.size())) fail("Fejl ved skrivning af filen", errno);
}

void Staged_file::copy_from(int in, std::size_t count)
{
  oops::precondition(fd_ >= 0, "copy_from", "fd_ >= 0");
  if (!system_calls::copy_all(in, fd_, count)) fail("Fejl ved skrivning af filen", errno);
}

void Staged_file::sync()
{
  oops::precondition(!synced_ && fd_ >= 0, "sync", "!synced_ && fd_ >= 0");
  if (system_calls::fsync(fd_, temporary_) != 0) fail("Fejl ved skrivning af filen", errno);
  // The descriptor is released even when the close fails.
  int const fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again when
  // fail throws; by then it could belong to another file.
  fd_ = -1;
  if (system_calls::close(fd) != 0) fail("Fejl ved skrivning af filen", errno);
  synced_ = true;
  closed_ = true;
}

// Leaves synced_ false, so a commit() after it would call sync() and break its precondition; a
// file closed this way is passed on with release().
void Staged_file::close()
{
  oops::precondition(!closed_ && fd_ >= 0, "close", "!closed_ && fd_ >= 0");
  int const fd = fd_;
  fd_ = -1;
  if (system_calls::close(fd) != 0) fail("Fejl ved skrivning af filen", errno);
  closed_ = true;
}

void Staged_file::commit(Folder_sync folder_sync)
{
  oops::precondition(!let_go_, "commit", "!let_go_");
  if (!synced_) sync();
  if (system_calls::rename(temporary_.c_str(), target_.c_str()) != 0) fail("Fejl ved skrivning af filen", errno);
  // Set as soon as the rename is done: the target now holds the file whatever the folder sync
  // does, and a second commit breaks the precondition.
  let_go_ = true;
  if (folder_sync == Folder_sync::now) internal::sync_folder(internal::folder_of(target_));
}

std::filesystem::path Staged_file::release()
{
  oops::precondition(closed_ && !let_go_, "release", "closed_ && !let_go_");
  let_go_ = true;
  return temporary_;
}

// The error comes in as a value because the folder checks behind the reason may change errno
// before the log line is written.
void Staged_file::fail(std::string_view what, int error) const
{
  auto reason = file_error_reason(error, target_);
  std::string const text = composer() << what << ' ' << quoted_path(target_) << ": " << reason;
  logging::Log_error() << text << " [" << std::strerror(error) << ']';
  throw File_error(text, error, std::move(reason));
}

void write_whole_file(std::filesystem::path const& target, std::string_view bytes)
{
  Staged_file file(target);
  file.write(bytes);
  file.commit();
}

}  // namespace quorix
