// Backup archives: POSIX ustar entries after an optional 128-byte text
// preamble, closed by one NUL block. Only regular files and folders are
// archived and restored; links are neither followed nor created, and a
// folder that holds anything else is refused rather than archived without
// it: an archive that lacks a file could not be restored.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorix::tar {

constexpr std::size_t max_tar_filename_bytes() { return 99; }

// True when the path's generic UTF-8 form fits an entry name.
bool name_tarable(std::filesystem::path path);

// An archive being written. Entries are named by their path relative to the
// base folder. Destroyed before commit(), it removes its file.
class archive {
public:
  // Where the bytes of a file found in a folder come from: the file itself,
  // another file that stands in for it under its name (a new version not yet
  // in its place), or, for an empty path, nowhere: the file is left out.
  using Source = std::function<std::filesystem::path(std::filesystem::path const& file)>;

  // Into a new file, which goes again unless the archive is committed.
  archive(std::filesystem::path const& archive_file, std::filesystem::path const& base_folder,
          std::atomic<bool> const* cancel, std::string_view preamble);
  // Into the caller's stream, which the caller makes durable, or removes;
  // the file it goes to names the archive in messages.
  archive(std::ostream& out, std::filesystem::path const& archive_file, std::filesystem::path const& base_folder,
          std::atomic<bool> const* cancel, std::string_view preamble);
  ~archive();
  archive(archive const&) = delete;
  archive& operator=(archive const&) = delete;

  void add_file(std::filesystem::path const& file, std::atomic<bool> const* cancel);
  // Adds the folder's entry, its files and, when recursive, its subfolders.
  // A link or any other entry that is neither a file nor a folder is
  // refused with a Danish text naming it.
  void add_directory(std::filesystem::path const& folder, bool recursive, std::atomic<bool> const* cancel,
                     Source const& source = {});
  // The same without the folder's own entry.
  void add_directory_entries(std::filesystem::path const& folder, bool recursive, std::atomic<bool> const* cancel,
                             Source const& source = {});
  // Writes the end block; a file of the archive's own is closed and kept,
  // the caller's stream flushed.
  void commit();

private:
  void write_preamble();

  std::filesystem::path archive_file_;
  std::filesystem::path base_folder_;
  std::atomic<bool> const* cancel_;
  std::string preamble_;
  std::optional<std::ofstream> file_;
  std::ostream* out_ = nullptr;
  bool committed_ = false;
};

// Archives the folder's entries (not the folder's own entry) into a new
// archive.
void pack(std::filesystem::path const& folder, std::filesystem::path const& archive_file,
          std::atomic<bool> const* cancel, std::string_view preamble, bool recursive);

// What unpack throws for a file whose first block is no entry: a file of
// another kind, not a damaged archive.
class not_an_archive : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Extracts every entry into the destination folder. An entry whose name
// would land outside the destination, or that is neither a file nor a
// folder, stops the extraction; what was extracted before stays.
void unpack(std::filesystem::path const& destination, std::filesystem::path const& archive_file,
            std::atomic<bool> const* cancel);

}  // namespace quorix::tar
