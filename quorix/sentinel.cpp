#include "quorix/sentinel.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorix/composer.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Whether the open file is still the one the path names.
bool is_same_file(int descriptor, fs::path const& path)
{
  struct stat opened {}, named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

class Sentinel::Implementation {
public:
  Implementation() = default;
  explicit Implementation(fs::path const& guarded)
      : guarded_path_(guarded), lock_file_path_(build_sentinel_file_path(guarded))
  {
  }
  Implementation(Implementation&& other) noexcept { swap(other); }
  Implementation& operator=(Implementation&& other) noexcept
  {
    swap(other);
    return *this;
  }
  Implementation(Implementation const&) = delete;
  Implementation& operator=(Implementation const&) = delete;

  ~Implementation()
  {
    if (is_void()) return;
    // Removing a file that is no longer ours would let a newcomer lock a
    // fresh file beside its rightful holder.
    if (is_same_file(descriptor_, lock_file_path_)) ::unlink(lock_file_path_.c_str());
    ::close(descriptor_);
  }

  static fs::path build_sentinel_file_path(fs::path guarded)
  {
    if (!guarded.has_filename()) guarded = guarded.parent_path();
    auto const name = guarded.filename().native();
    guarded.replace_filename("~");
    guarded += name;
    guarded += ".lock";
    return guarded;
  }

  bool lock() noexcept
  {
    // Not inherited by programs we start: they would keep the lock alive.
    int const descriptor = ::open(lock_file_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    opened_ = descriptor >= 0;
    if (descriptor < 0) return false;
    // The holder removes the file on release. Whoever opened it before that
    // has just locked a file nobody else will see; a newcomer creates and
    // locks a new one. Only the file the path still names counts.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && is_same_file(descriptor, lock_file_path_)) {
      descriptor_ = descriptor;
      return true;
    }
    ::close(descriptor);
    return false;
  }

  bool lock(int attempts)
  {
    for (;;) {
      if (lock()) return true;
      if (--attempts <= 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  bool is_void() const { return descriptor_ < 0; }

  // After a failed lock: what stands at the lock file's name when it was no
  // holder that kept it, but something that is no file. Empty otherwise.
  std::string in_the_way() const
  {
    struct stat status {};
    if (opened_ || ::lstat(lock_file_path_.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
    composer text;
    text << '"' << lock_file_path_.native() << "\" ";
    if (S_ISDIR(status.st_mode))
      text << "er en folder, ikke en fil";
    else if (S_ISLNK(status.st_mode))
      text << "er en genvej (et symbolsk link), ikke en fil";
    else
      text << "er ikke en almindelig fil";
    return text;
  }

private:
  void swap(Implementation& other) noexcept
  {
    std::swap(guarded_path_, other.guarded_path_);
    std::swap(lock_file_path_, other.lock_file_path_);
    std::swap(descriptor_, other.descriptor_);
  }

  fs::path guarded_path_;
  fs::path lock_file_path_;
  int descriptor_ = -1;
  // Whether the last attempt opened the lock file.
  bool opened_ = true;
};

Sentinel::Sentinel() = default;

Sentinel::Sentinel(fs::path const& guarded, int attempts)
    : implementation_(std::make_unique<Implementation>(guarded))
{
  if (implementation_->lock(attempts)) return;
  composer message;
  message << "Låsning af \"" << guarded.native() << "\" mislykkedes";
  // Named, as nothing but its removal lets a lock be taken again.
  if (auto const why = implementation_->in_the_way(); !why.empty()) message << ": " << why;
  throw lock_failed(message);
}

Sentinel::Sentinel(fs::path const& guarded, std::error_code& error, int attempts)
    : implementation_(std::make_unique<Implementation>(guarded))
{
  error.clear();
  if (!implementation_->lock(attempts)) error = std::make_error_code(std::errc::file_exists);
}

Sentinel::Sentinel(Sentinel&& other) noexcept = default;

Sentinel& Sentinel::operator=(Sentinel&& other) noexcept
{
  std::swap(implementation_, other.implementation_);
  return *this;
}

Sentinel::~Sentinel() = default;

bool Sentinel::is_void() const { return !implementation_ || implementation_->is_void(); }

}  // namespace quorix
