#include "ravnbok_engine/fingerprint_protected_file.hpp"

#include <algorithm>
#include <memory>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/internal/checksum_sibling.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace {

[[noreturn]] void throw_file_error(std::string_view what, std::filesystem::path const& path, int error)
{
  composer text;
  text << what << ' ' << quoted_path(path);
  if (error == 0) {
    logging::Log_error() << text.to_string();
    throw std::runtime_error(text);
  }
  auto reason = file_error_reason(error, path);
  text << ": " << reason;
  logging::Log_error() << text.to_string() << " [" << std::strerror(error) << ']';
  throw File_error(text, error, std::move(reason));
}

struct File_bytes {
  Large_buffer bytes;
  std::size_t size = 0;
  struct stat status {};
};

// The file's bytes, or nothing when it does not exist; throws on other
// errors. The room is taken at the file's size and not filled first.
std::optional<File_bytes> read_if_present(Regular_file& file)
{
  if (file.refused() == Regular_file::Refused::missing) return std::nullopt;
  if (!file.is_open()) throw_file_error("Kunne ikke åbne filen", file.path(), file.error());
  File_bytes read;
  read.status = file.status();
  // One more than the size, so that a file that grew since is seen to.
  std::size_t room = static_cast<std::size_t>(std::max<off_t>(read.status.st_size, 0)) + 1;
  read.bytes = make_large_buffer(room);
  for (;;) {
    if (read.size == room) {
      auto larger = make_large_buffer(room * 2);
      std::memcpy(larger.get(), read.bytes.get(), read.size);
      read.bytes = std::move(larger);
      room *= 2;
    }
    ssize_t const n = file.fd().read_some(read.bytes.get() + read.size, room - read.size);
    if (n < 0) throw_file_error("Fejl under læsning af filen", file.path(), errno);
    if (n == 0) break;
    read.size += static_cast<std::size_t>(n);
  }
  return read;
}

bool same_identity(Known_file const& a, Known_file const& b)
{
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds;
}

// The fingerprint the sibling holds, or nothing (logged) when there is no
// sibling to read: its first word, which the program writes alone.
std::optional<std::string> stored_fingerprint(Regular_file& sibling)
{
  if (!sibling.is_open()) {
    logging::Log_error() << "validate_fingerprint: Failed to open " << quoted_path(sibling.path());
    return std::nullopt;
  }
  // The program writes a checksum of 32 characters alone; what lies past
  // this is no sibling's, and is not read.
  constexpr std::size_t largest_sibling = 4096;
  std::string stored;
  if (auto const text = sibling.read_up_to(largest_sibling)) std::istringstream(*text) >> stored;
  return stored;
}

[[noreturn]] void throw_check_failed(std::filesystem::path const& path)
{
  throw std::runtime_error(composer() << "Konsistenscheck fejlede for filen " << quoted_path(path));
}

constexpr std::string_view write_failure_text = "Fejl ved skrivning af filen";

// A new version no longer than this is written over the old file in place
// by the change, rather than put in its place under a second name.
constexpr std::size_t largest_written_over = 4096;

}  // namespace

namespace file_fingerprint {

std::filesystem::path fingerprint_path(std::filesystem::path const& path)
{
  auto sibling = path;
  sibling += internal::checksum_extension;
  return sibling;
}

std::string get_fingerprint(std::filesystem::path const& path) { return file_checksum(path, ravnbok_salt); }

void update_fingerprint_file(std::filesystem::path const& path)
{
  auto const sibling = fingerprint_path(path);
  auto const fingerprint = get_fingerprint(path);
  std::optional<Staged_file> staged;
  try {
    staged.emplace(sibling);
  } catch (File_error const& e) {
    throw File_error(composer() << "Kunne ikke åbne filen " << quoted_path(sibling) << ": " << e.reason(), e.error(),
                     e.reason());
  }
  staged->write(fingerprint);
  staged->commit();
}

bool validate_fingerprint(std::filesystem::path const& path, bool accept_missing)
{
  try {
    Regular_file sibling(fingerprint_path(path));
    sibling.refuse_other_kinds();
    auto const stored = stored_fingerprint(sibling);
    if (!stored) return accept_missing;
    return *stored == get_fingerprint(path);
  } catch (std::exception const& e) {
    logging::Log_error() << "validate_fingerprint: exception: " << e.what();
    return false;
  }
}

}  // namespace file_fingerprint

void Known_file::set_identity(struct stat const& status)
{
  device = static_cast<std::uint64_t>(status.st_dev);
  inode = static_cast<std::uint64_t>(status.st_ino);
  size = static_cast<std::uint64_t>(status.st_size);
  modified_seconds = status.st_mtim.tv_sec;
  modified_nanoseconds = status.st_mtim.tv_nsec;
}

bool Known_file::take_times_from(std::filesystem::path const& path)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != device ||
      static_cast<std::uint64_t>(status.st_ino) != inode || static_cast<std::uint64_t>(status.st_size) != size)
    return false;
  modified_seconds = status.st_mtim.tv_sec;
  modified_nanoseconds = status.st_mtim.tv_nsec;
  return true;
}

bool Known_file::is_at(std::filesystem::path const& path) const
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  Known_file now;
  now.set_identity(status);
  return same_identity(now, *this);
}

// Buffers the stream's bytes into a staged file and digests exactly what was
// written.
class fingerprint_protected_ofile::Buffer : public std::streambuf {
public:
  // The staged file is made only once bytes go to it: a small file is held
  // whole and written over in place, and needs none. A folder it cannot be
  // made in fails now, as making it would.
  explicit Buffer(std::filesystem::path const& target) : target_(target)
  {
    if (::access(internal::folder_of(target).c_str(), W_OK | X_OK) != 0) {
      error_ = errno;
      return;
    }
    staging_ = true;
    setp(space_.get(), space_.get() + space_size);
    sum_.update(file_fingerprint::ravnbok_salt);
  }

  // The new version is the old file with bytes after its end: only those
  // are held, to be appended in place by the change that commits them.
  Buffer(std::filesystem::path const& target, Known_file const& old) : old_(old)
  {
    sum_ = old.digest;
    // Another file there now, or a changed one: its bytes are not those
    // digested.
    struct stat status {};
    Known_file now;
    if (::stat(target.c_str(), &status) != 0) {
      error_ = errno;
      return;
    }
    now.set_identity(status);
    if (!same_identity(now, old)) {
      error_ = ESTALE;
      return;
    }
    appending_ = true;
    setp(space_.get(), space_.get() + space_size);
  }
  Buffer(Buffer const&) = delete;
  Buffer& operator=(Buffer const&) = delete;

  bool is_open() const { return (staging_ || appending_) && !synced_; }
  bool has_file() const { return staging_ || appending_; }
  bool appending() const { return appending_; }
  // The whole new version, held to be written over the old file.
  bool holding() const { return holding_; }
  std::string take_held() { return std::move(held_); }
  Known_file const& old() const { return old_; }
  // What follows the old bytes; taken by the change.
  std::string take_appended() { return std::move(appended_); }
  int error() const { return error_; }
  std::filesystem::path const& temporary() const { return file_->temporary(); }

  // Writes what is pending and closes; false with error() set. The change
  // that puts the file in place syncs it.
  bool finish(std::filesystem::path const& target)
  {
    auto const pending = static_cast<std::size_t>(pptr() - pbase());
    if (!appending_ && !wrote_to_file_ && error_ == 0 && is_open() && pending <= largest_written_over) {
      held_.assign(pbase(), pending);
      sum_.update(held_);
      setp(space_.get(), space_.get() + space_size);
      holding_ = true;
      synced_ = true;
      // What the file will be once written over, if it is there now.
      if (::stat(target.c_str(), &status_) != 0) status_ = {};
      status_.st_size = static_cast<off_t>(held_.size());
      return true;
    }
    if (!drain()) return false;
    if (appending_) {
      // The file itself is not yet written: its identity after the change is
      // the old one grown, until the change tells more.
      synced_ = true;
      return true;
    }
    if (!file_ && !open_staged()) return false;
    try {
      file_->close();
    } catch (File_error const& e) {
      error_ = e.error();
      return false;
    }
    synced_ = true;
    if (::stat(file_->temporary().c_str(), &status_) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }

  // Once finished: the file written, and its fingerprint.
  Known_file written() const
  {
    Known_file file;
    if (appending_) {
      file = old_;
      file.size = old_.size + appended_size_;
    } else {
      file.set_identity(status_);
    }
    file.digest = sum_;
    return file;
  }
  std::string fingerprint() { return sum_.finalize(); }

  // The change that puts the file in place has it now.
  void release()
  {
    // A file held in memory never made a staged file.
    if (file_ && !holding_) file_->release();
    file_.reset();
    staging_ = false;
    appending_ = false;
  }

  void discard()
  {
    file_.reset();
    staging_ = false;
    appending_ = false;
    appended_.clear();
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
    if (!is_open() || error_ != 0) return 0;
    auto const n = static_cast<std::size_t>(count);
    if (n <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), bytes, n);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!drain()) return 0;
    if (n < space_size) {
      std::memcpy(pptr(), bytes, n);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!write(std::string_view(bytes, n))) return 0;
    sum_.update(std::string_view(bytes, n));
    return count;
  }

  // Nothing is read back before the commit: the bytes stay here, so that a
  // small file can still be held whole.
  int sync() override { return is_open() && error_ == 0 ? 0 : -1; }

private:
  bool open_staged()
  {
    try {
      file_.emplace(target_);
    } catch (File_error const& e) {
      error_ = e.error();
      return false;
    }
    return true;
  }

  bool write(std::string_view bytes)
  {
    if (appending_) {
      appended_.append(bytes);
      appended_size_ += bytes.size();
      return true;
    }
    if (!file_ && !open_staged()) return false;
    try {
      file_->write(bytes);
      wrote_to_file_ = true;
      return true;
    } catch (File_error const& e) {
      error_ = e.error();
      return false;
    }
  }

  bool drain()
  {
    if (!is_open() || error_ != 0) return false;
    auto const n = static_cast<std::size_t>(pptr() - pbase());
    if (n > 0) {
      if (!write(std::string_view(pbase(), n))) return false;
      sum_.update(std::string_view(pbase(), n));
    }
    setp(space_.get(), space_.get() + space_size);
    return true;
  }

  // Filled before it is read: clearing it first would cost more than most
  // files written through it.
  static constexpr std::size_t space_size = 64 * 1024;
  std::unique_ptr<char[]> space_ = std::make_unique_for_overwrite<char[]>(space_size);
  std::filesystem::path target_;
  // Bytes go to a staged file, made when the first of them are written.
  bool staging_ = false;
  std::optional<Staged_file> file_;
  Known_file old_;
  bool appending_ = false;
  bool wrote_to_file_ = false;
  bool holding_ = false;
  std::string held_;
  std::string appended_;
  std::uint64_t appended_size_ = 0;
  bool synced_ = false;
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
  if (!buffer_->is_open() || buffer_->error() != 0) setstate(std::ios::failbit);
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
    logging::Log_debug() << "fingerprint_protected_ofile: discarding uncommitted " << quoted_path(path_);
  else
    logging::Log_error() << "fingerprint_protected_ofile: " << quoted_path(path_)
                         << " was never committed; left as it was";
  buffer_->discard();
}

bool fingerprint_protected_ofile::is_open() const { return buffer_->is_open(); }

void fingerprint_protected_ofile::require_open(std::string const& message) const
{
  if (buffer_->is_open()) return;
  if (buffer_->error() == 0) throw std::runtime_error(message);
  auto reason = file_error_reason(buffer_->error(), path_);
  auto const text = message + ": " + reason;
  throw File_error(text, buffer_->error(), std::move(reason));
}

void fingerprint_protected_ofile::commit()
{
  File_commit change(File_commit::record_beside(path_));
  commit(change);
  change.commit();
  // A file grown in place has a new time of change.
  struct stat status {};
  if (written_ && ::stat(path_.c_str(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) == written_->size)
    written_->set_identity(status);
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
  if (fail() || !buffer_->finish(path_)) {
    setstate(std::ios::badbit);
    throw_file_error(write_failure_text, path_, buffer_->error());
  }
  // Both new files are complete before the change may put either in place,
  // which syncs them with the rest of it; from here on the change removes
  // them if it is not made. The sibling, a few bytes, is written over.
  written_ = std::make_unique<Known_file>(buffer_->written());
  if (buffer_->appending())
    change.append(path_, buffer_->old(), buffer_->take_appended());
  else if (buffer_->holding())
    change.overwrite(path_, buffer_->take_held());
  else
    change.replace(path_, buffer_->temporary(), File_commit::Synced::by_commit);
  buffer_->release();
  change.overwrite(file_fingerprint::fingerprint_path(path_), buffer_->fingerprint());
  committed_ = true;
}

// The file in blocks: a second thread takes each block from disk, hands it
// to the reader and digests it, and fills a block again only once the reader
// has left it and it is digested. The part of a line cut by a block's end is
// put in front of the next block, so that the reader sees the line whole.
class fingerprint_protected_ifile::Blocks : public Memory_streambuf {
public:
  Blocks(int fd, std::filesystem::path path, std::optional<std::string> stored, std::uint64_t expected_size)
      : fd_(fd),
        path_(std::move(path)),
        stored_(std::move(stored)),
        expected_size_(expected_size),
        // A small file gets small blocks: a book opens several files, most
        // of a few kilobytes. One that grew meanwhile takes more blocks.
        read_size_(std::min<std::uint64_t>(block_size, (expected_size / page + 1) * page)),
        carry_room_(std::min(carry_room, read_size_))
  {
    sum_.update(file_fingerprint::ravnbok_salt);
    // Filled before read: no need to clear them first. One piece for all,
    // on huge pages when the blocks are large: the digesting thread would
    // otherwise take a fault for every small page.
    std::size_t const each = carry_room_ + read_size_;
    memory_ = make_large_buffer(each * block_count);
    for (std::size_t i = 0; i < block_count; ++i) blocks_[i].bytes = memory_.get() + i * each;
    worker_ = std::thread([this] { read_and_digest(); });
  }
  Blocks(Blocks const&) = delete;
  Blocks& operator=(Blocks const&) = delete;

  ~Blocks() override
  {
    {
      std::lock_guard const lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
    ::close(fd_);
  }

  bool extend() override
  {
    if (ended_) return false;
    auto const tail = unread();
    auto const slot = next_ % block_count;
    auto& block = blocks_[slot];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return block.handed == next_ + 1; });
    }
    ++next_;
    char* const front = block.bytes + carry_room_;
    std::size_t const got = block.size;
    if (tail.size() <= carry_room_) {
      if (!tail.empty()) std::memcpy(front - tail.size(), tail.data(), tail.size());
      setg(front - tail.size(), front - tail.size(), front + got);
    } else {
      // A line longer than the room in front: it and the block go together
      // elsewhere.
      std::vector<char> joined(tail.size() + got);
      std::memcpy(joined.data(), tail.data(), tail.size());
      if (got > 0) std::memcpy(joined.data() + tail.size(), front, got);
      long_line_ = std::move(joined);
      setg(long_line_.data(), long_line_.data(), long_line_.data() + long_line_.size());
    }
    release(held_);
    held_ = slot;
    received_ += got;
    if (got == 0) {
      ended_ = true;
      complete();
      return false;
    }
    return true;
  }

  std::size_t bytes_to_come() const override
  {
    return received_ >= expected_size_ ? 0 : static_cast<std::size_t>(expected_size_ - received_);
  }

  // Digests the rest of the file and compares; throws the check's failure.
  void verify()
  {
    while (!ended_) {
      consume(unread().size());
      extend();
    }
    complete();
  }

  // The digest of the salt and every byte, and their count, once complete.
  MD5Sum const& digest_of_all() const { return sum_; }
  std::uint64_t size() const { return received_; }

protected:
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }

private:
  // Large enough that handing a block over costs nothing beside its digest,
  // small enough to stay in the cache between the two threads; all blocks
  // with the room in front of each fill one huge page, which is all the
  // fresh memory a file read in blocks costs.
  static constexpr std::size_t block_size = 448 * 1024;
  static constexpr std::size_t block_count = 4;
  // Room in front of a block for the part of a line carried over.
  static constexpr std::size_t carry_room = 64 * 1024;
  static_assert((block_size + carry_room) * block_count == std::size_t{2} << 20);
  static constexpr std::size_t page = 4096;
  static constexpr std::size_t none = block_count;

  struct Block {
    char* bytes = nullptr;
    std::size_t size = 0;
    // The count of blocks handed over when this one was, 0 before.
    std::uint64_t handed = 0;
    bool digesting = false;
    bool held = false;
  };

  void release(std::size_t slot)
  {
    if (slot == none) return;
    {
      std::lock_guard const lock(mutex_);
      blocks_[slot].held = false;
    }
    changed_.notify_all();
  }

  // As many bytes as fit, fewer only at the end of the file; 0 at the end
  // or on an error, which is kept for complete().
  std::size_t read_block(char* out, std::size_t room)
  {
    std::size_t got = 0;
    while (got < room && read_error_ == 0) {
      ssize_t const n = ::read(fd_, out + got, room - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) read_error_ = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  void read_and_digest()
  {
    for (std::uint64_t count = 1;; ++count) {
      auto& block = blocks_[(count - 1) % block_count];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || (!block.held && !block.digesting); });
        if (stopping_) return;
      }
      auto const got = read_block(block.bytes + carry_room_, read_size_);
      {
        std::lock_guard const lock(mutex_);
        block.size = got;
        block.handed = count;
        block.held = true;
        block.digesting = got > 0;
      }
      changed_.notify_all();
      if (got == 0) break;
      sum_.update(std::string_view(block.bytes + carry_room_, got));
      {
        std::lock_guard const lock(mutex_);
        block.digesting = false;
      }
      changed_.notify_all();
    }
    std::lock_guard const lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  void complete()
  {
    if (!completed_) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_; });
      }
      completed_ = true;
      if (read_error_ != 0) {
        logging::Log_error() << "validate_fingerprint: exception: " << std::strerror(read_error_) << " reading "
                             << quoted_path(path_);
        failed_ = true;
      } else if (stored_) {
        failed_ = *stored_ != MD5Sum(sum_).finalize();
      }
    }
    if (!failed_) return;
    if (!stored_) throw std::runtime_error("filen kunne ikke åbnes");
    throw_check_failed(path_);
  }

  int fd_;
  std::filesystem::path path_;
  std::optional<std::string> stored_;
  std::uint64_t expected_size_;
  std::size_t read_size_;
  std::size_t carry_room_;
  // The reader's side.
  std::uint64_t next_ = 0;
  std::uint64_t received_ = 0;
  std::size_t held_ = none;
  std::vector<char> long_line_;
  bool ended_ = false;
  bool completed_ = false;
  bool failed_ = false;
  // The worker's side, read by the reader once finished_.
  int read_error_ = 0;
  MD5Sum sum_;
  Large_buffer memory_;
  // Shared under the mutex.
  std::array<Block, block_count> blocks_;
  bool finished_ = false;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
};

// Text and binary mode read alike on this system, so the mode asks for nothing.
fingerprint_protected_ifile::fingerprint_protected_ifile(std::filesystem::path path, unsigned int /*mode*/,
                                                         bool accept_missing, Check check)
    : std::istream(nullptr)
{
  // Neither waits on a pipe put in their place; anything but a regular
  // file is refused by name before a byte is read.
  Regular_file data(path);
  Regular_file sibling(file_fingerprint::fingerprint_path(path));
  data.refuse_other_kinds();
  sibling.refuse_other_kinds();
  auto const stored = stored_fingerprint(sibling);
  if (!stored && !accept_missing) throw_check_failed(path);
  if (check == Check::in_one_pass) {
    if (!data.is_open()) {
      if (!stored) throw std::runtime_error("filen kunne ikke åbnes");
      logging::Log_error() << "validate_fingerprint: exception: Kunne ikke åbne filen " << path.native();
      throw_check_failed(path);
    }
    auto const& status = data.status();
    known_.set_identity(status);
    int const fd = data.fd().release();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto blocks = std::make_unique<Blocks>(fd, path, stored, static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
    blocks_ = blocks.get();
    checked_ = false;
    bytes_ = std::move(blocks);
    rdbuf(bytes_.get());
    return;
  }
  std::optional<File_bytes> file;
  try {
    file = read_if_present(data);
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
  known_.set_identity(file->status);
  known_.size = file->size;
  bytes_ = std::make_unique<Memory_streambuf>(std::move(file->bytes), file->size);
  rdbuf(bytes_.get());
}

fingerprint_protected_ifile::~fingerprint_protected_ifile() = default;

void fingerprint_protected_ifile::verify()
{
  if (blocks_ == nullptr) return;
  blocks_->verify();
  known_.digest = blocks_->digest_of_all();
  known_.size = blocks_->size();
  checked_ = true;
}

Known_file const& fingerprint_protected_ifile::known() const
{
  oops::precondition(checked_, "known", "checked");
  return known_;
}

}  // namespace quorix
