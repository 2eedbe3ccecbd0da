#include "ravnbok_engine/fingerprint_protected_file.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/internal/system_error_text.hpp"
#include "ravnbok_engine/file_commit.hpp"

namespace quorix {

using internal::folder_of;
using internal::name_beside;
using internal::quoted;
using internal::sync_folder;

namespace {

[[noreturn]] void throw_file_error(std::string_view what, std::filesystem::path const& path, int error)
{
  composer text;
  text << what << ' ' << quoted(path);
  if (error == 0) {
    logging::Log_error() << text.to_string();
    throw std::runtime_error(text);
  }
  auto const reason = internal::system_error_text(error);
  text << ": " << reason;
  logging::Log_error() << text.to_string() << " [" << std::strerror(error) << ']';
  throw internal::File_error(text, reason);
}

// A descriptor on a new temporary file beside the target, or -1 with errno.
int create_temporary(std::filesystem::path const& target, std::filesystem::path& temporary)
{
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = name_beside(target, ".tmp");
    int const fd = system_calls::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void remove_quietly(std::filesystem::path const& path)
{
  int const saved = errno;
  ::unlink(path.c_str());
  errno = saved;
}

// A temporary file beside the target holding the bytes, synced to disk.
std::filesystem::path write_temporary(std::filesystem::path const& target, std::string_view bytes,
                                      std::string_view open_failure, std::string_view write_failure)
{
  std::filesystem::path temporary;
  int const fd = create_temporary(target, temporary);
  if (fd < 0) throw_file_error(open_failure, target, errno);
  if (!system_calls::write_all(fd, bytes.data(), bytes.size()) || system_calls::fsync(fd, temporary) != 0) {
    int const error = errno;
    ::close(fd);
    remove_quietly(temporary);
    throw_file_error(write_failure, target, error);
  }
  if (system_calls::close(fd) != 0) {
    int const error = errno;
    remove_quietly(temporary);
    throw_file_error(write_failure, target, error);
  }
  return temporary;
}

void put_in_place(std::filesystem::path const& temporary, std::filesystem::path const& target,
                  std::string_view write_failure)
{
  if (system_calls::rename(temporary.c_str(), target.c_str()) != 0) {
    int const error = errno;
    remove_quietly(temporary);
    throw_file_error(write_failure, target, error);
  }
}

struct File_bytes {
  Large_buffer bytes;
  std::size_t size = 0;
  struct stat status {};
};

// The file's bytes, or nothing when it does not exist; throws on other
// errors. The room is taken at the file's size and not filled first.
std::optional<File_bytes> read_if_present(std::filesystem::path const& path)
{
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw_file_error("Kunne ikke åbne filen", path, errno);
  }
  File_bytes file;
  auto const failed = [&](int error) {
    ::close(fd);
    throw_file_error("Fejl under læsning af filen", path, error);
  };
  if (::fstat(fd, &file.status) != 0) failed(errno);
  // One more than the size, so that a file that grew since is seen to.
  std::size_t room = static_cast<std::size_t>(std::max<off_t>(file.status.st_size, 0)) + 1;
  file.bytes = make_large_buffer(room);
  for (;;) {
    if (file.size == room) {
      auto larger = make_large_buffer(room * 2);
      std::memcpy(larger.get(), file.bytes.get(), file.size);
      file.bytes = std::move(larger);
      room *= 2;
    }
    ssize_t const n = ::read(fd, file.bytes.get() + file.size, room - file.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(errno);
    if (n == 0) break;
    file.size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return file;
}

void set_identity(Known_file& file, struct stat const& status)
{
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.modified_seconds = status.st_mtim.tv_sec;
  file.modified_nanoseconds = status.st_mtim.tv_nsec;
}

// The fingerprint the sibling holds, or nothing (logged) when there is no
// sibling to read.
std::optional<std::string> stored_fingerprint(std::filesystem::path const& path)
{
  auto const sibling_path = file_fingerprint::fingerprint_path(path);
  std::ifstream sibling(sibling_path, std::ios::binary);
  if (!sibling.is_open()) {
    logging::Log_error() << "validate_fingerprint: Failed to open " << quoted(sibling_path);
    return std::nullopt;
  }
  std::string stored;
  sibling >> stored;
  return stored;
}

[[noreturn]] void throw_check_failed(std::filesystem::path const& path)
{
  throw std::runtime_error(composer() << "Konsistenscheck fejlede for filen " << quoted(path));
}

constexpr std::string_view write_failure_text = "Fejl ved skrivning af filen";

}  // namespace

namespace file_fingerprint {

std::filesystem::path fingerprint_path(std::filesystem::path const& path)
{
  auto sibling = path;
  sibling += fingerprint_extension;
  return sibling;
}

std::string get_fingerprint(std::filesystem::path const& path) { return file_checksum(path, ravnbok_salt); }

void update_fingerprint_file(std::filesystem::path const& path)
{
  auto const sibling = fingerprint_path(path);
  auto const fingerprint = get_fingerprint(path);
  auto const temporary = write_temporary(sibling, fingerprint, "Kunne ikke åbne filen", write_failure_text);
  put_in_place(temporary, sibling, write_failure_text);
  sync_folder(folder_of(sibling));
}

bool validate_fingerprint(std::filesystem::path const& path, bool accept_missing)
{
  try {
    auto const stored = stored_fingerprint(path);
    if (!stored) return accept_missing;
    return *stored == get_fingerprint(path);
  } catch (std::exception const& e) {
    logging::Log_error() << "validate_fingerprint: exception: " << e.what();
    return false;
  }
}

}  // namespace file_fingerprint

bool Known_file::is_at(std::filesystem::path const& path) const
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  Known_file now;
  set_identity(now, status);
  return now.device == device && now.inode == inode && now.size == size &&
         now.modified_seconds == modified_seconds && now.modified_nanoseconds == modified_nanoseconds;
}

// Buffers the stream's bytes into the temporary file through the hooked
// system calls and digests exactly what was written.
class fingerprint_protected_ofile::Buffer : public std::streambuf {
public:
  explicit Buffer(std::filesystem::path const& target) : space_(64 * 1024)
  {
    if (!open_temporary(target)) return;
    sum_.update(file_fingerprint::ravnbok_salt);
  }

  // The new file begins with the old one's bytes, copied by the system.
  Buffer(std::filesystem::path const& target, Known_file const& old) : space_(64 * 1024)
  {
    if (!open_temporary(target)) return;
    sum_ = old.digest;
    int const in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    Known_file now;
    if (in >= 0 && ::fstat(in, &status) == 0) set_identity(now, status);
    // Another file there now, or a changed one: its bytes are not those
    // digested.
    bool const same = in >= 0 && now.device == old.device && now.inode == old.inode && now.size == old.size &&
                      now.modified_seconds == old.modified_seconds &&
                      now.modified_nanoseconds == old.modified_nanoseconds;
    if (!same) {
      error_ = in < 0 ? errno : ESTALE;
    } else if (!system_calls::copy_all(in, fd_, static_cast<std::size_t>(old.size))) {
      error_ = errno;
    }
    if (in >= 0) ::close(in);
  }
  ~Buffer() override { discard(); }
  Buffer(Buffer const&) = delete;
  Buffer& operator=(Buffer const&) = delete;

  bool is_open() const { return fd_ >= 0; }
  bool has_file() const { return !temporary_.empty(); }
  int error() const { return error_; }
  std::filesystem::path const& temporary() const { return temporary_; }

  // Writes what is pending, syncs and closes; false with error() set.
  bool finish()
  {
    if (!drain()) return false;
    if (system_calls::fsync(fd_, temporary_) != 0) return failed();
    if (::fstat(fd_, &status_) != 0) return failed();
    int const fd = fd_;
    fd_ = -1;
    if (system_calls::close(fd) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  // Once finished: the file written, and its fingerprint.
  Known_file written() const
  {
    Known_file file;
    set_identity(file, status_);
    file.digest = sum_;
    return file;
  }
  std::string fingerprint() { return sum_.finalize(); }

  // The temporary file has been renamed into place.
  void release() { temporary_.clear(); }

  void discard()
  {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) remove_quietly(temporary_);
    temporary_.clear();
  }

protected:
  int_type overflow(int_type c) override
  {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(char const* bytes, std::streamsize count) override
  {
    if (fd_ < 0 || error_ != 0) return 0;
    auto const n = static_cast<std::size_t>(count);
    if (n <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), bytes, n);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!drain()) return 0;
    if (n < space_.size()) {
      std::memcpy(pptr(), bytes, n);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!system_calls::write_all(fd_, bytes, n)) {
      failed();
      return 0;
    }
    sum_.update(std::string_view(bytes, n));
    return count;
  }

  int sync() override { return drain() ? 0 : -1; }

private:
  bool open_temporary(std::filesystem::path const& target)
  {
    fd_ = create_temporary(target, temporary_);
    if (fd_ < 0) {
      error_ = errno;
      temporary_.clear();
      return false;
    }
    setp(space_.data(), space_.data() + space_.size());
    return true;
  }

  bool failed()
  {
    error_ = errno;
    return false;
  }

  bool drain()
  {
    if (fd_ < 0 || error_ != 0) return false;
    auto const n = static_cast<std::size_t>(pptr() - pbase());
    if (n > 0) {
      if (!system_calls::write_all(fd_, pbase(), n)) return failed();
      sum_.update(std::string_view(pbase(), n));
    }
    setp(space_.data(), space_.data() + space_.size());
    return true;
  }

  std::vector<char> space_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int error_ = 0;
  MD5Sum sum_;
  struct stat status_ {};
};

fingerprint_protected_ofile::fingerprint_protected_ofile(std::filesystem::path path, unsigned int mode)
    : std::ostream(nullptr), path_(std::move(path)), uncaught_at_start_(std::uncaught_exceptions())
{
  constexpr auto unsupported = static_cast<unsigned int>(std::ios::app | std::ios::ate | std::ios::in);
  oops::precondition((mode & unsupported) == 0, "fingerprint_protected_ofile", "output that starts an empty file");
  buffer_ = std::make_unique<Buffer>(path_);
  rdbuf(buffer_.get());
  if (!buffer_->is_open()) setstate(std::ios::failbit);
}

fingerprint_protected_ofile::fingerprint_protected_ofile(std::filesystem::path path, Known_file const& old)
    : std::ostream(nullptr), path_(std::move(path)), uncaught_at_start_(std::uncaught_exceptions())
{
  buffer_ = std::make_unique<Buffer>(path_, old);
  rdbuf(buffer_.get());
  if (!buffer_->is_open()) setstate(std::ios::failbit);
}

Known_file const& fingerprint_protected_ofile::written() const
{
  oops::precondition(written_ != nullptr, "written", "committed");
  return *written_;
}

fingerprint_protected_ofile::~fingerprint_protected_ofile()
{
  if (committed_ || !buffer_->has_file()) return;
  // Leaving during an exception or after a failed write is the normal way to
  // give up a write; otherwise a caller forgot to commit.
  if (std::uncaught_exceptions() > uncaught_at_start_ || !good())
    logging::Log_debug() << "fingerprint_protected_ofile: discarding uncommitted " << quoted(path_);
  else
    logging::Log_error() << "fingerprint_protected_ofile: " << quoted(path_) << " was never committed; left as it was";
  buffer_->discard();
}

bool fingerprint_protected_ofile::is_open() const { return buffer_->is_open(); }

void fingerprint_protected_ofile::require_open(std::string const& message) const
{
  if (buffer_->is_open()) return;
  if (buffer_->error() == 0) throw std::runtime_error(message);
  auto const reason = internal::system_error_text(buffer_->error());
  throw internal::File_error(message + ": " + reason, reason);
}

void fingerprint_protected_ofile::commit()
{
  File_commit change(File_commit::record_beside(path_));
  commit(change);
  change.commit();
}

void fingerprint_protected_ofile::commit(File_commit& change)
{
  oops::precondition(!committed_, "commit", "!committed_");
  if (!buffer_->has_file()) {
    if (buffer_->error() != 0) throw_file_error("Kunne ikke oprette filen", path_, buffer_->error());
    throw_file_error(write_failure_text, path_, 0);
  }

  struct discard_on_failure {
    Buffer& buffer;
    ~discard_on_failure() { buffer.discard(); }
  } guard{*buffer_};

  flush();
  if (fail() || !buffer_->finish()) {
    setstate(std::ios::badbit);
    throw_file_error(write_failure_text, path_, buffer_->error());
  }
  // Both new files are complete on disk before the change may put either
  // in place; from here on the change removes them if it is not made.
  auto const sibling = file_fingerprint::fingerprint_path(path_);
  written_ = std::make_unique<Known_file>(buffer_->written());
  auto const sibling_temporary =
      write_temporary(sibling, buffer_->fingerprint(), "Kunne ikke oprette filen", write_failure_text);
  change.replace(path_, buffer_->temporary());
  buffer_->release();
  change.replace(sibling, sibling_temporary);
  committed_ = true;
}

// Text and binary mode read alike on this system, so the mode asks for nothing.
fingerprint_protected_ifile::fingerprint_protected_ifile(std::filesystem::path path, unsigned int /*mode*/,
                                                         bool accept_missing)
    : std::istream(nullptr)
{
  auto const stored = stored_fingerprint(path);
  if (!stored && !accept_missing) throw_check_failed(path);
  std::optional<File_bytes> file;
  try {
    file = read_if_present(path);
    if (stored && !file) throw std::runtime_error(composer() << "Kunne ikke åbne filen " << path.native());
  } catch (std::exception const& e) {
    if (!stored) throw std::runtime_error("filen kunne ikke åbnes");
    logging::Log_error() << "validate_fingerprint: exception: " << e.what();
    throw_check_failed(path);
  }
  if (!file) throw std::runtime_error("filen kunne ikke åbnes");
  known_.digest.update(file_fingerprint::ravnbok_salt);
  known_.digest.update(std::string_view(file->bytes.get(), file->size));
  if (stored && *stored != MD5Sum(known_.digest).finalize()) throw_check_failed(path);
  set_identity(known_, file->status);
  known_.size = file->size;
  bytes_.assign(std::move(file->bytes), file->size);
  rdbuf(&bytes_);
}

}  // namespace quorix
