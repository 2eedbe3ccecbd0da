// Files written whole: a new file, or a new version of one, is written under
// a temporary name beside its target and synced, and only then takes the
// target's name, so that a failure or a crash at any step leaves the target
// as it was or whole, and no temporary file behind unless the process was
// stopped. The writes go through the calls a test can make fail or stop
// (internal/system_calls.hpp). A book's files change several at a time
// through File_commit, which puts such staged files in place together.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorix {

// Why a step on the file failed, in words the user can act on. The system
// says the same when the file is missing and when its folder is: whether
// the folder is there tells which one to name. Where a file stands in place
// of one of the path's folders, that file is named.
std::string file_error_reason(int error, std::filesystem::path const& file);

// The same for a folder being made, where what can be missing is the folder
// it is to be made in, which is named. A folder is called by the word the
// rest of the message uses.
enum class Folder_word { folder, mappe };
std::string folder_error_reason(int error, std::filesystem::path const& folder,
                                Folder_word word = Folder_word::folder);

// A step on a file that failed: the whole message, the system's error number
// and the reason in words, for a caller that tells of the file in words of
// its own.
class File_error : public std::runtime_error {
public:
  File_error(std::string const& message, int error, std::string reason)
      : std::runtime_error(message), error_(error), reason_(std::move(reason))
  {
  }
  int error() const { return error_; }
  std::string const& reason() const { return reason_; }

private:
  int error_;
  std::string reason_;
};

// Copies a file as std::filesystem::copy_file does, and fails with
// File_error in words the user can act on, naming the file at fault:
// "Filen" from "kunne ikke læses" or "Kunne ikke oprette filen" to, a folder
// on either side included. The system's own text is English and names
// neither side.
void copy_file_or_throw(std::filesystem::path const& from, std::filesystem::path const& to,
                        std::filesystem::copy_options options = std::filesystem::copy_options::none);

class Staged_file {
public:
  // Creates the temporary file, empty. Every step throws File_error with
  // "Kunne ikke oprette filen" (here) or "Fejl ved skrivning af filen"
  // (later), the target in double quotes and the reason; the log gets the
  // system's own text too.
  explicit Staged_file(std::filesystem::path target);
  // Removes the temporary file unless it was committed or released.
  ~Staged_file();
  Staged_file(Staged_file const&) = delete;
  Staged_file& operator=(Staged_file const&) = delete;

  std::filesystem::path const& target() const { return target_; }
  // Where a writer of its own may put the bytes instead of write(): it opens
  // the file by this name, truncating.
  std::filesystem::path const& temporary() const { return temporary_; }

  // Appends the bytes.
  void write(std::string_view bytes);
  // Appends count bytes read from the descriptor where it stands, copied
  // inside the system where it can.
  void copy_from(int in, std::size_t count);
  // Makes the file whole on disk and closes it; nothing more can be written.
  void sync();
  // Closes it without syncing, for a File_commit that syncs it together with
  // the rest of its change before the change counts as made.
  void close();
  // Syncs the file unless that is done, renames it over the target and syncs
  // the target's folder, unless the caller syncs it as a step of its own.
  enum class Folder_sync { now, by_caller };
  void commit(Folder_sync folder_sync = Folder_sync::now);
  // The closed file, handed over (to a File_commit that puts it in place):
  // from now on the caller removes it.
  std::filesystem::path release();

private:
  [[noreturn]] void fail(std::string_view what, int error) const;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool synced_ = false;
  bool closed_ = false;
  bool let_go_ = false;
};

// The bytes as the whole target file, through a Staged_file.
void write_whole_file(std::filesystem::path const& target, std::string_view bytes);

}  // namespace quorix
