// The files that one change of a book folder is about to rewrite, kept aside
// beside themselves with their checksum siblings, so that a change that fails
// part-way can put every one of them back as it was. A kept file is a second
// link to the old bytes: the guarded writer replaces a file by renaming a new
// one over it, never by writing into it, so the old bytes stay untouched.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"

namespace quorix::internal {

class Kept_files {
public:
  Kept_files() = default;
  Kept_files(Kept_files const&) = delete;
  Kept_files& operator=(Kept_files const&) = delete;
  // Kept copies that were neither put back nor dropped are removed.
  ~Kept_files() { drop(); }

  // Keeps the data file and its checksum sibling. A file that does not exist
  // yet is removed again by put_back. Throws std::runtime_error, before
  // anything has been written, when a copy cannot be kept.
  void keep(std::filesystem::path const& file)
  {
    keep_one(file);
    keep_one(file_fingerprint::fingerprint_path(file));
  }

  // Every file as it was when kept. The put-back uses the plain calls, not
  // the hooked ones a test makes fail: it runs after a failure, and a failure
  // here can only be logged.
  void put_back() noexcept
  {
    for (auto const& file : files_) {
      if (file.kept) {
        if (::rename(file.kept->c_str(), file.path.c_str()) != 0)
          logging::Log_error() << "could not put back " << quoted(file.path) << " from " << quoted(*file.kept) << ": "
                               << std::strerror(errno);
        // A rename between two links of one file does nothing: the file
        // was never replaced, and the second link is left to remove.
        else if (::unlink(file.kept->c_str()) != 0 && errno != ENOENT)
          logging::Log_warning() << "could not remove " << quoted(*file.kept) << ": " << std::strerror(errno);
      } else if (::unlink(file.path.c_str()) != 0 && errno != ENOENT) {
        logging::Log_error() << "could not remove " << quoted(file.path) << ": " << std::strerror(errno);
      }
    }
    sync_folders();
    files_.clear();
  }

  // The change is complete: the kept copies go.
  void drop() noexcept
  {
    for (auto const& file : files_)
      if (file.kept && ::unlink(file.kept->c_str()) != 0)
        logging::Log_warning() << "could not remove " << quoted(*file.kept) << ": " << std::strerror(errno);
    files_.clear();
  }

private:
  struct File {
    std::filesystem::path path;
    // Nothing when there was no file to keep.
    std::optional<std::filesystem::path> kept;
  };

  void keep_one(std::filesystem::path const& path)
  {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      if (error && error != std::errc::no_such_file_or_directory) cannot_keep(path, error.message());
      files_.push_back({path, std::nullopt});
      return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto const kept = beside(path);
      if (::link(path.c_str(), kept.c_str()) == 0) {
        files_.push_back({path, kept});
        return;
      }
      if (errno == EEXIST) continue;
      // Where the file system has no second links the bytes are copied.
      if (!std::filesystem::copy_file(path, kept, error)) {
        if (error == std::errc::file_exists) continue;
        cannot_keep(path, error.message());
      }
      files_.push_back({path, kept});
      return;
    }
    cannot_keep(path, "intet ledigt navn");
  }

  [[noreturn]] static void cannot_keep(std::filesystem::path const& path, std::string const& reason)
  {
    std::string const message = composer() << "Kunne ikke gemme en kopi af filen " << quoted(path) << ": " << reason;
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }

  static std::filesystem::path beside(std::filesystem::path const& path)
  {
    static std::atomic<unsigned long> serial{0};
    return path.parent_path() / ("~" + path.filename().native() + "." + std::to_string(::getpid()) + "-" +
                                 std::to_string(++serial) + ".old");
  }

  // Makes the put-back durable; it has happened already, so a failure is
  // only logged.
  void sync_folders() const
  {
    std::vector<std::filesystem::path> done;
    for (auto const& file : files_) {
      auto folder = file.path.parent_path();
      if (folder.empty()) folder = ".";
      if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
      done.push_back(folder);
      int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0)
        logging::Log_warning() << "could not sync " << quoted(folder) << ": " << std::strerror(errno);
      if (fd >= 0) ::close(fd);
    }
  }

  std::vector<File> files_;
};

}  // namespace quorix::internal
