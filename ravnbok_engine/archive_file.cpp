#include "ravnbok_engine/archive_file.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/small_file.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// name_beside() makes "~ravnbok-sikkerhedskopi.<process>-<n>.tmp" of it,
// and the name of its note, ending in ".note".
constexpr std::string_view own_name = "ravnbok-sikkerhedskopi";
constexpr std::string_view note_suffix = ".note";

// A number as name_beside() writes one: decimal digits, no sign, no
// leading zero.
bool plain_number(std::string_view digits)
{
  return !digits.empty() && digits.front() != '0' &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that named a file so, or 0 for any other name: exactly
// "~ravnbok-sikkerhedskopi.<process>-<n>" and the suffix, as name_beside()
// writes it. A sweep removes what the name says, and only that.
pid_t named_by(std::string_view name, std::string_view suffix = internal::staged_suffix)
{
  std::string const start = "~" + std::string(own_name) + ".";
  // "~ravnbok-sikkerhedskopi.tmp" starts and ends so too, one dot serving
  // both: only a name longer than the two holds anything between them.
  if (name.size() <= start.size() + suffix.size() || !name.starts_with(start) || !name.ends_with(suffix)) return 0;
  name.remove_prefix(start.size());
  name.remove_suffix(suffix.size());
  auto const dash = name.find('-');
  if (dash == std::string_view::npos || !plain_number(name.substr(0, dash)) || !plain_number(name.substr(dash + 1)))
    return 0;
  pid_t pid = 0;
  auto const [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash) return 0;
  return pid;
}

// Whether the process is gone: what it named so is left over.
bool ended(pid_t pid) { return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The names in the folder with the suffix that processes now gone gave.
std::vector<fs::path> left_by_ended(fs::path const& folder, std::string_view suffix)
{
  std::error_code error;
  std::vector<fs::path> left;
  for (auto const& entry : fs::directory_iterator(folder, error))
    if (ended(named_by(entry.path().filename().native(), suffix))) left.push_back(entry.path());
  return left;
}

// What the note says, or nothing when it cannot be one of ours (a folder, a
// link, a file that cannot be read, one too long to hold a path): it is
// then left where it is, with a warning. A sweep runs at every start and
// before every archive, and nothing in the user folder may stop those.
std::optional<std::string> note_text(fs::path const& note)
{
  // A note is a file the program wrote, never a link: one, dangling or
  // not, is told as any other name that is no note. It holds one path.
  using enum internal::Small_file::Refused;
  auto read = internal::read_small_file(note, PATH_MAX);
  if (read.refused == no) return std::move(read.text);
  // Gone already: another start swept it.
  if (read.refused == missing) return std::nullopt;
  char const* const why = read.refused == link         ? "a symbolic link"
                          : read.refused == folder     ? "a folder"
                          : read.refused == not_a_file ? "not a regular file"
                          : read.refused == too_long   ? "too long"
                                                       : std::strerror(read.error);
  logging::Log_warning() << "left " << quoted_path(note) << ", unreadable as a stopped backup's note: " << why;
  return std::nullopt;
}

// The archive a note names, when its text is what name_aside() writes: the
// absolute path of a name of its own given by the note's process. The
// string checked is the one unlinked, so a NUL, which would end the name
// the system is given before the part that was checked, is refused.
std::optional<fs::path> noted_archive(fs::path const& note, std::string const& text)
{
  if (text.find('\0') != std::string::npos) return std::nullopt;
  fs::path archive(text);
  if (!archive.is_absolute() || named_by(archive.filename().native()) != named_by(note.filename().native(), note_suffix))
    return std::nullopt;
  return archive;
}

// A note's text for the log: the bytes a line cannot hold shown by number.
std::string shown(std::string_view text)
{
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char const c : text) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void remove_swept_note(fs::path const& note)
{
  if (system_calls::unlink(note.c_str()) != 0 && errno != ENOENT)
    logging::Log_warning() << "could not remove " << quoted_path(note) << ": " << std::strerror(errno);
}

// What the worker of removed_within() and the sweep share: the worker owns
// its part, so that it may outlive the sweep, and the program too.
struct Removals {
  std::mutex mutex;
  std::condition_variable told;
  // The error of each archive's removal so far, 0 for one removed.
  std::vector<int> errors;
  bool given_up = false;
};

// Removes the archives in order on a worker of its own, and gives up on
// those it has not removed once the bound has passed: an archive on a share
// that has stopped answering holds its removal in the kernel, and the
// sweep, which runs at every start, must not wait for it. The errors of
// those removed in time, in order. The worker, left in the kernel, removes
// nothing more once it returns; it touches only what it owns, so that the
// program's end need not wait for it.
std::vector<int> removed_within(std::vector<fs::path> archives, std::chrono::milliseconds bound)
{
  auto const give_up = std::chrono::steady_clock::now() + bound;
  auto const count = archives.size();
  auto removals = std::make_shared<Removals>();
  try {
    std::thread([removals, archives = std::move(archives)] {
      for (auto const& archive : archives) {
        if (std::lock_guard const lock(removals->mutex); removals->given_up) return;
        int const error = system_calls::unlink(archive.c_str()) == 0 ? 0 : errno;
        std::lock_guard const lock(removals->mutex);
        removals->errors.push_back(error);
        removals->told.notify_all();
      }
    }).detach();
  } catch (std::system_error const& e) {
    logging::Log_warning() << "no worker to remove what stopped backups left: " << e.what();
    return {};
  }
  std::unique_lock lock(removals->mutex);
  removals->told.wait_until(lock, give_up, [&] { return removals->errors.size() == count; });
  removals->given_up = true;
  return removals->errors;
}

// A file system without files that have no name says so in one of these.
bool unnamed_unsupported(int error)
{
  return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

}  // namespace

// Collects the bytes and writes them in large pieces through the calls a
// test can stop; the first failure is kept, and nothing is written after it.
class Archive_file::Buffer : public std::streambuf {
public:
  Buffer(int fd, fs::path const& target) : fd_(fd), target_(target), bytes_(new char[size]) { reset(); }
  int error() const { return error_; }

protected:
  int_type overflow(int_type c) override
  {
    if (!write_out()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  std::streamsize xsputn(char const* bytes, std::streamsize count) override
  {
    if (count < epptr() - pptr()) {
      std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    if (!write_out() || !write(bytes, static_cast<std::size_t>(count))) return 0;
    return count;
  }
  int sync() override { return write_out() ? 0 : -1; }

private:
  bool write_out()
  {
    bool const written = write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    reset();
    return written;
  }
  bool write(char const* bytes, std::size_t count)
  {
    if (error_ != 0) return false;
    if (count == 0 || system_calls::write_all(fd_, bytes, count)) return true;
    error_ = errno;
    logging::Log_error() << "Fejl ved skrivning af filen " << quoted_path(target_) << ": "
                         << file_error_reason(error_, target_) << " [" << std::strerror(error_) << ']';
    return false;
  }

  void reset() { setp(bytes_.get(), bytes_.get() + size); }

  static constexpr std::size_t size = 64 * 1024;
  int fd_;
  fs::path const& target_;
  // Left uninitialised: only what is written is touched.
  std::unique_ptr<char[]> bytes_;
  int error_ = 0;
};

Archive_file::Archive_file(fs::path target, fs::path notes) : target_(std::move(target)), notes_(std::move(notes))
{
  auto const folder = internal::folder_of(target_);
  sweep(folder);
  if (!notes_.empty()) sweep_noted(notes_);
  // Without /proc an open file cannot be given a name.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = system_calls::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && !unnamed_unsupported(errno)) fail("Kunne ikke oprette filen", errno);
  }
  if (fd_ < 0) {
    name_aside();
    fd_ = system_calls::open(aside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      int const error = errno;
      aside_.clear();
      remove_note();
      fail("Kunne ikke oprette filen", error);
    }
  }
  buffer_ = std::make_unique<Buffer>(fd_, target_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

Archive_file::~Archive_file()
{
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !aside_.empty() && ::unlink(aside_.c_str()) != 0 && errno != ENOENT)
    logging::Log_error() << "could not remove " << quoted_path(aside_) << ": " << std::strerror(errno);
  remove_note();
}

void Archive_file::name_aside()
{
  // Unique by process and serial number; one left by a process whose
  // number came round again is passed over.
  auto const folder = internal::folder_of(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    aside_ = internal::name_beside(folder / own_name, internal::staged_suffix);
    if (!fs::exists(fs::symlink_status(aside_))) break;
  }
  if (notes_.empty() || !note_.empty()) return;
  // Without its note, what a stop leaves goes only with the next archive
  // into this folder: the archive is not refused for it.
  auto const note = internal::name_beside(notes_ / own_name, note_suffix);
  int const fd = system_calls::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    logging::Log_warning() << "could not note " << quoted_path(aside_) << ": " << std::strerror(errno);
    return;
  }
  note_ = note;
  bool const written = system_calls::write_all(fd, aside_.c_str(), aside_.native().size()) && system_calls::fsync(fd) == 0;
  int const error = errno;
  system_calls::close(fd);
  if (!written) {
    logging::Log_warning() << "could not note " << quoted_path(aside_) << ": " << std::strerror(error);
    remove_note();
    return;
  }
  internal::sync_folder(notes_);
}

void Archive_file::remove_note() noexcept
{
  if (note_.empty()) return;
  if (system_calls::unlink(note_.c_str()) != 0 && errno != ENOENT)
    logging::Log_warning() << "could not remove " << quoted_path(note_) << ": " << std::strerror(errno);
  note_.clear();
}

void Archive_file::throw_write_error() const
{
  if (buffer_ && buffer_->error() != 0) fail("Fejl ved skrivning af filen", buffer_->error());
}

void Archive_file::commit(std::atomic<bool> const* cancel)
{
  oops::precondition(!committed_ && fd_ >= 0, "commit", "!committed_");
  stream_->flush();
  if (buffer_->error() != 0) fail("Fejl ved skrivning af filen", buffer_->error());
  if (system_calls::fsync(fd_) != 0) fail("Fejl ved skrivning af filen", errno);
  // The sync of a large archive takes long on a slow disk.
  check_cancel(cancel);
  if (aside_.empty() && system_calls::link_open_file(fd_, target_.c_str()) != 0) {
    if (errno != EEXIST) fail("Fejl ved skrivning af filen", errno);
    // A file of that name is replaced, as a rename replaces it: in one step.
    name_aside();
    if (system_calls::link_open_file(fd_, aside_.c_str()) != 0) {
      int const error = errno;
      aside_.clear();
      fail("Fejl ved skrivning af filen", error);
    }
  }
  if (!aside_.empty() && system_calls::rename(aside_.c_str(), target_.c_str()) != 0)
    fail("Fejl ved skrivning af filen", errno);
  // Linking an unnamed file changes its own link count, which the folder's
  // sync does not carry on a file system without a journal.
  if (system_calls::fsync(fd_) != 0) fail("Fejl ved skrivning af filen", errno);
  committed_ = true;
  // The bytes are on disk already: a failure to close can lose nothing.
  ::close(fd_);
  fd_ = -1;
  internal::sync_folder(internal::folder_of(target_));
  // Once the name of its own is gone for good.
  remove_note();
}

int Archive_file::sweep(fs::path const& folder)
{
  int removed = 0;
  for (auto const& path : left_by_ended(folder, internal::staged_suffix)) {
    if (system_calls::unlink(path.c_str()) == 0)
      ++removed;
    else
      logging::Log_warning() << "could not remove " << quoted_path(path) << ": " << std::strerror(errno);
  }
  if (removed > 0)
    logging::Log_info() << "removed " << removed << " archives left by stopped backups in " << quoted_path(folder);
  return removed;
}

int Archive_file::sweep_noted(fs::path const& notes)
{
  struct Noted {
    fs::path note;
    fs::path archive;
  };
  std::vector<Noted> noted;
  for (auto const& note : left_by_ended(notes, note_suffix)) {
    auto const text = note_text(note);
    if (!text) continue;
    // Only a name that the same process gave. A note changed since, or
    // written by anything else, points nowhere: it goes, told in the log
    // with what it held, and nothing else does.
    if (auto const archive = noted_archive(note, *text)) {
      noted.push_back({note, *archive});
      continue;
    }
    logging::Log_warning() << "removing " << quoted_path(note) << ", which names no archive of a stopped backup: \""
                           << shown(*text) << '"';
    remove_swept_note(note);
  }
  if (noted.empty()) return 0;
  std::vector<fs::path> archives;
  for (auto const& each : noted) archives.push_back(each.archive);
  auto const errors = removed_within(std::move(archives), archive_answer_bound);
  int removed = 0;
  for (std::size_t i = 0; i < noted.size(); ++i) {
    auto const& [note, archive] = noted[i];
    if (i >= errors.size()) {
      logging::Log_warning() << "left " << quoted_path(note) << ": its archive " << quoted_path(archive)
                             << " did not answer within " << archive_answer_bound.count()
                             << " ms, and goes at a later start";
      continue;
    }
    if (errors[i] == 0) {
      ++removed;
    } else if (errors[i] != ENOENT) {
      logging::Log_warning() << "could not remove " << quoted_path(archive) << ", noted in " << quoted_path(note)
                             << ": " << std::strerror(errors[i]);
      continue;
    }
    remove_swept_note(note);
  }
  if (removed > 0) logging::Log_info() << "removed " << removed << " archives left by stopped backups";
  return removed;
}

void Archive_file::fail(std::string_view what, int error) const
{
  // A full disk is what the user must act on; which file was being written
  // comes after it.
  auto reason = file_error_reason(error, target_);
  std::string const text =
      error == ENOSPC
          ? std::string(composer() << "Der er ikke mere plads på disken: filen " << quoted_path(target_)
                                   << " kunne ikke skrives færdig")
          : std::string(composer() << what << ' ' << quoted_path(target_) << ": " << reason);
  logging::Log_error() << text << " [" << std::strerror(error) << ']';
  throw File_error(text, error, std::move(reason));
}

}  // namespace quorix
