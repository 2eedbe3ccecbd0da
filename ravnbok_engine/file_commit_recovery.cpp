// A change put back: a commit that fails undoes itself, and a change that a
// crash stopped is undone from its record at the next start.
#include "ravnbok_engine/file_commit.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "ravnbok_engine/internal/checksum_sibling.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/intent_record.hpp"
#include "ravnbok_engine/internal/remove_path.hpp"
#include "ravnbok_engine/internal/small_file.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;
using internal::folder_of;
using internal::remove_path;

namespace {

using internal::intent_record::heading_size;
using internal::intent_record::proven_done;

// Far above any record a change writes, and read whole in a moment: a
// record names each file of its change on a line, and holds the old bytes
// of the small files it writes over (at most 4 KB each, in hex). A book's
// dozen data files and their checksums take some 200 KB at most; each
// voucher file of a posting adds a line for its new name and one for the
// daybook's copy it removes, under 500 bytes together, so that 64 MB holds
// a posting of more than 100,000 voucher files. Anything larger is no
// record of this program's.
constexpr std::size_t largest_record = std::size_t(64) << 20;

bool present(fs::path const& path)
{
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool is_folder(fs::path const& path)
{
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool same_file(fs::path const& a, fs::path const& b)
{
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The salted fingerprint of bytes, as a checksum sibling holds it.
std::string fingerprint_of(std::string_view bytes)
{
  return MD5Sum().update(file_checksum_salt).update(bytes).finalize();
}

// The file's bytes, or its first ones past `limit`; nothing when it cannot
// be read.
std::optional<std::string> contents_of(fs::path const& path, std::size_t limit)
{
  Regular_file file(path, Regular_file::Links::refuse);
  if (!file.is_open()) return std::nullopt;
  return file.read_up_to(limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit);
}

enum class Prefix { same, shorter, changed, unreadable };

// Whether the file's first `size` bytes are those the salted fingerprint
// was made of.
Prefix prefix_of(int fd, std::uint64_t size, std::string const& fingerprint) noexcept
{
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return Prefix::unreadable;
  if (static_cast<std::uint64_t>(status.st_size) < size) return Prefix::shorter;
  try {
    MD5Sum sum;
    sum.update(file_checksum_salt);
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
      auto const want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
      ssize_t const n = ::pread(fd, block.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Prefix::unreadable;
      sum.update(std::string_view(block.data(), static_cast<std::size_t>(n)));
      at += static_cast<std::uint64_t>(n);
    }
    return sum.finalize() == fingerprint ? Prefix::same : Prefix::changed;
  } catch (std::exception const&) {
    return Prefix::unreadable;
  }
}

}  // namespace

// Writes the old bytes back whatever the file holds now: the record has
// them whole.
bool File_commit::put_back(Entry const& entry, bool through_seam) noexcept
{
  int const fd = ::open(entry.target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    logging::Log_error() << "could not open " << quoted_path(entry.target) << " to put it back: " << std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  bool written = true;
  auto const& bytes = entry.old_bytes;
  if (through_seam) {
    written = system_calls::write_all(fd, bytes.data(), bytes.size());
  } else {
    for (std::size_t at = 0; written && at < bytes.size();) {
      ssize_t const n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) written = false;
      else at += static_cast<std::size_t>(n);
    }
  }
  auto const length = static_cast<off_t>(bytes.size());
  if (!written || (through_seam ? system_calls::ftruncate(fd, length) : ::ftruncate(fd, length)) != 0 ||
      (through_seam ? system_calls::fsync(fd) : ::fsync(fd)) != 0) {
    logging::Log_error() << "could not put back " << quoted_path(entry.target) << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

// Cuts the file back to its old length, once its first bytes are seen to be
// the old file's: a file that is not what the record says is left alone.
bool File_commit::cut_back(Entry const& entry, bool through_seam) noexcept
{
  int const fd = ::open(entry.target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    logging::Log_error() << "could not open " << quoted_path(entry.target) << " to cut it back: " << std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == entry.old_size) return true;
  if (prefix_of(fd, entry.old_size, entry.old_fingerprint) != Prefix::same) {
    logging::Log_error() << "the start of " << quoted_path(entry.target)
                         << " is not the file the stopped change appended to; it is left as it is";
    return false;
  }
  auto const length = static_cast<off_t>(entry.old_size);
  if ((through_seam ? system_calls::ftruncate(fd, length) : ::ftruncate(fd, length)) != 0 ||
      (through_seam ? system_calls::fsync(fd) : ::fsync(fd)) != 0) {
    logging::Log_error() << "could not cut back " << quoted_path(entry.target) << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

bool File_commit::undo(std::vector<Entry> const& entries, bool through_seam) noexcept
{
  auto const rename = [through_seam](fs::path const& from, fs::path const& to) {
    if ((through_seam ? system_calls::rename(from.c_str(), to.c_str()) : ::rename(from.c_str(), to.c_str())) == 0)
      return true;
    logging::Log_error() << "could not put back " << quoted_path(to) << " from " << quoted_path(from) << ": "
                         << std::strerror(errno);
    return false;
  };
  bool whole = true;
  std::set<fs::path> folders;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->append) {
      if (entry->appended) whole = cut_back(*entry, through_seam) && whole;
    } else if (entry->overwrite) {
      if (entry->appended) whole = put_back(*entry, through_seam) && whole;
    } else if (entry->existed) {
      if (!entry->kept.empty() && present(entry->kept)) {
        // A kept file that is still the target was never replaced: a rename
        // between two links of one file would do nothing.
        if (same_file(entry->kept, entry->target)) {
          whole = remove_path(entry->kept, through_seam) && whole;
        } else if (!entry->staged.empty() && is_folder(entry->target) && !present(entry->staged) &&
                   !rename(entry->target, entry->staged)) {
          // A folder is not renamed over another: the new one steps back to
          // its staged name first, and goes with it below.
          whole = false;
        } else if (!rename(entry->kept, entry->target)) {
          whole = false;
        }
      }
    } else if (!entry->staged.empty()) {
      whole = remove_path(entry->target, through_seam) && whole;
    }
    if (!entry->staged.empty()) whole = remove_path(entry->staged, through_seam) && whole;
    folders.insert(folder_of(entry->target));
  }
  for (auto const& folder : folders) internal::sync_folder(folder);
  return whole;
}

std::optional<std::string> File_commit::unmatched_old_bytes(std::vector<Recorded_file> const& entries)
{
  auto const find = [&](fs::path const& path) -> Recorded_file const* {
    auto const found =
        std::find_if(entries.begin(), entries.end(), [&](Recorded_file const& e) { return e.target == path; });
    return found == entries.end() ? nullptr : &*found;
  };
  constexpr auto whole = std::numeric_limits<std::size_t>::max();
  // As the record or the folder holds them: a file replaced is under its
  // kept name until the undo puts it back, and one the change did not
  // touch is as it was.
  auto const old_bytes_of = [&](fs::path const& path) -> std::optional<std::string> {
    auto const* entry = find(path);
    if (entry && entry->overwrite) return entry->old_bytes;
    if (entry && (entry->append || !entry->existed)) return std::nullopt;
    if (entry && present(entry->kept)) return contents_of(entry->kept, whole);
    return contents_of(path, whole);
  };
  std::set<fs::path> checked;
  for (auto const& entry : entries) {
    if (!entry.overwrite) continue;
    auto const& name = entry.target.native();
    bool const is_sibling = name.ends_with(internal::checksum_extension);
    fs::path const data =
        is_sibling ? fs::path(name.substr(0, name.size() - internal::checksum_extension.size())) : entry.target;
    if (!checked.insert(data).second) continue;
    std::optional<std::string> fingerprint;
    if (auto const* grown = find(data); grown && grown->append)
      fingerprint = grown->old_fingerprint;
    else if (auto const bytes = old_bytes_of(data))
      fingerprint = fingerprint_of(*bytes);
    auto const stored = old_bytes_of(fs::path(data.native() + std::string(internal::checksum_extension)));
    if (!fingerprint || !stored || *fingerprint != *stored)
      return composer() << "de gamle bytes af " << quoted_path(entry.target) << " passer ikke med kontrolsummen";
  }
  return std::nullopt;
}

std::optional<File_commit::Reading> File_commit::read_record(fs::path const& record)
{
  using enum internal::Small_file::Refused;
  auto const read = internal::read_small_file(record, largest_record);
  switch (read.refused) {
  case no: break;
  case missing: throw std::runtime_error("filen findes ikke");
  case link: throw std::runtime_error("en genvej (et symbolsk link), ikke en fil");
  case folder: throw std::runtime_error("en folder, ikke en fil");
  case not_a_file: throw std::runtime_error("ikke en almindelig fil");
  case too_long: throw std::runtime_error(composer() << "større end " << (largest_record >> 20) << " MB");
  case unreadable:
    throw std::runtime_error(composer() << "filen kunne ikke læses: " << file_error_reason(read.error, record));
  }
  auto found = internal::intent_record::read(read.text, folder_of(record));
  if (found && found->holds_no_fingerprint && found->whole) {
    if (auto const unmatched = unmatched_old_bytes(found->files)) {
      found->whole = false;
      found->damage = *unmatched;
    }
  }
  return found;
}

bool File_commit::shows_made(Recorded_file const& entry)
{
  if (entry.append) {
    Regular_file file(entry.target, Regular_file::Links::refuse);
    return file.is_open() && static_cast<std::uint64_t>(file.status().st_size) > entry.old_size &&
           prefix_of(file.fd().get(), entry.old_size, entry.old_fingerprint) == Prefix::same;
  }
  if (entry.overwrite) {
    auto const bytes = contents_of(entry.target, entry.old_bytes.size());
    return bytes && *bytes != entry.old_bytes;
  }
  if (!entry.existed) return entry.staged.empty() || (present(entry.target) && !present(entry.staged));
  if (entry.staged.empty()) return !present(entry.target);
  // The new file or folder in place; a change done removes the old one's
  // kept name.
  return present(entry.target) && !present(entry.staged) && !same_file(entry.kept, entry.target);
}

bool File_commit::holds_old_bytes(Recorded_file const& entry)
{
  if (entry.append) {
    Regular_file file(entry.target, Regular_file::Links::refuse);
    return file.is_open() && static_cast<std::uint64_t>(file.status().st_size) == entry.old_size &&
           prefix_of(file.fd().get(), entry.old_size, entry.old_fingerprint) == Prefix::same;
  }
  if (entry.overwrite) return contents_of(entry.target, entry.old_bytes.size()) == entry.old_bytes;
  if (!entry.existed) return entry.staged.empty() || !present(entry.target);
  // A removal, and a folder replaced, rename the old one to its kept name;
  // a file replaced has it as a second name from the start.
  if (entry.staged.empty() || is_folder(entry.target) || is_folder(entry.staged))
    return present(entry.target) && !present(entry.kept);
  return same_file(entry.kept, entry.target);
}

std::optional<std::string> File_commit::cannot_put_back(Recorded_file const& entry)
{
  if (entry.append) {
    Regular_file file(entry.target, Regular_file::Links::refuse);
    if (file.refused() == Regular_file::Refused::missing) return "filen findes ikke";
    if (!file.is_open()) return "filen kunne ikke læses";
    switch (prefix_of(file.fd().get(), entry.old_size, entry.old_fingerprint)) {
    case Prefix::same: return std::nullopt;
    case Prefix::shorter: return "filen er kortere end før ændringen";
    case Prefix::changed: return "filens hidtidige indhold er ændret";
    case Prefix::unreadable: return "filen kunne ikke læses";
    }
  }
  struct stat status {};
  bool const there = ::lstat(entry.target.c_str(), &status) == 0;
  if (entry.overwrite) {
    if (there && !S_ISREG(status.st_mode)) return "ikke en almindelig fil";
    return std::nullopt;
  }
  if (!entry.existed) return std::nullopt;
  if (!present(entry.kept)) {
    // Never moved aside, or put back already.
    if (!there) return "den hidtidige udgave mangler";
    return std::nullopt;
  }
  // A folder in the way steps aside to its staged name first.
  if (there && S_ISDIR(status.st_mode) && !same_file(entry.kept, entry.target) &&
      (entry.staged.empty() || present(entry.staged)))
    return "en folder står i vejen";
  return std::nullopt;
}

void File_commit::recover(fs::path const& record,
                          std::function<void(std::vector<fs::path> const&)> const& before)
{
  // Outside a change a record kept in place has nothing more to do.
  if (!undo_stopped(record, before) && !remove_path(record, true))
    logging::Log_warning() << "a finished change's record stays: " << quoted_path(record);
}

void File_commit::remove_if_done(fs::path const& record) noexcept
{
  auto const heading = internal::read_small_file(record, heading_size + 1, internal::Reading::beginning);
  // Any other record stays for the next start to judge.
  if (heading.refused == internal::Small_file::Refused::no && proven_done(heading.text)) remove_path(record);
}

bool File_commit::undo_stopped(fs::path const& record,
                               std::function<void(std::vector<fs::path> const&)> const& before)
{
  if (!present(record)) return true;
  auto const folder = folder_of(record);
  auto const refused = [&](std::string const& why) {
    std::string const message = composer() << "En afbrudt ændring i folderen " << quoted_path(folder)
                                           << " kan ikke gøres om: " << why;
    logging::Log_error() << message;
    return std::runtime_error(message);
  };
  auto const damaged = [&](std::string_view why) {
    return refused(composer() << quoted_path(record) << " er beskadiget (" << why << ')');
  };
  std::optional<Reading> found;
  try {
    found = read_record(record);
  } catch (std::exception const& e) {
    throw damaged(e.what());
  }
  // Kept in place and done.
  if (!found) return false;
  // Damaged since it was armed: what it undid is not known, and the folder
  // stays as it is.
  if (!found->whole && found->armed) throw damaged(found->damage);
  if (before) {
    std::vector<fs::path> targets;
    for (auto const& entry : found->files) targets.push_back(entry.target);
    before(targets);
  }
  if (found->state_unproven) {
    // Only a change made shows in every file it names; one with no file
    // changed is undone as any other. Some made and some not is a change
    // stopped half way whose mark was damaged: its state is not known.
    bool all_made = true;
    bool some_made = false;
    for (auto const& entry : found->files) {
      bool const made = shows_made(entry);
      all_made = all_made && made;
      some_made = some_made || (made && !holds_old_bytes(entry));
    }
    if (all_made) {
      logging::Log_info() << quoted_path(record) << " holds a state that does not check, and every file it names "
                          << "shows the change made";
      return false;
    }
    if (some_made)
      throw damaged(found->reads_done ? "markeret som færdig, men kun nogle af filerne er ændret"
                                      : "ugyldig tilstand, og kun nogle af filerne er ændret");
  }
  if (!found->whole) {
    // Torn while it was written, before any file changed, or damaged since:
    // let go only when every file it names shows that nothing changed.
    bool shown = found->may_name_nothing;
    for (auto const& entry : found->files) {
      if (!holds_old_bytes(entry)) throw damaged(found->damage);
      shown = shown || entry.existed || !entry.staged.empty();
    }
    if (!shown) throw damaged(found->damage);
    logging::Log_info() << quoted_path(record) << " was not whole, and no file it names had changed";
    return false;
  }
  for (auto const& entry : found->files)
    if (auto const why = cannot_put_back(entry))
      throw refused(composer() << quoted_path(entry.target) << " kan ikke sættes tilbage (" << *why << ')');
  std::vector<Entry> entries;
  for (auto const& file : found->files) {
    auto& entry = entries.emplace_back();
    static_cast<Recorded_file&>(entry) = file;
    // Bytes may have been written to it in place.
    entry.appended = true;
  }
  if (!undo(entries, true)) {
    std::string const message = composer() << "En afbrudt ændring i folderen " << quoted_path(folder)
                                           << " kunne ikke gøres om";
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
  if (system_calls::unlink(record.c_str()) != 0 && errno != ENOENT)
    logging::Log_error() << "could not remove " << quoted_path(record) << ": " << std::strerror(errno);
  internal::sync_folder(folder);
  logging::Log_warning() << "undid a change that was stopped before it was complete: " << found->files.size()
                         << " files, " << quoted_path(record);
  return true;
}

void File_commit::recover_folder(fs::path const& folder)
{
  std::error_code error;
  std::vector<fs::path> records;
  for (auto const& entry : fs::directory_iterator(folder, error))
    if (is_record(entry.path())) records.push_back(entry.path());
  for (auto const& record : records) recover(record);
}

int File_commit::sweep(fs::path const& folder, std::string_view prefix)
{
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  std::vector<fs::path> left;
  for (auto const& entry : entries) {
    auto const name = entry.path().filename().native();
    if (internal::is_scratch_name(name) && std::string_view(name).substr(1).starts_with(prefix))
      left.push_back(entry.path());
  }
  int removed = 0;
  for (auto const& path : left)
    if (remove_path(path)) ++removed;
  return removed;
}

}  // namespace quorix
