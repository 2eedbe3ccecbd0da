// Backup archives: POSIX ustar entries after an optional 128-byte text
// preamble, closed by one NUL block. Only regular files and folders are
// archived and restored; links are neither followed nor created.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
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
  archive(std::filesystem::path const& archive_file, std::filesystem::path const& base_folder,
          std::atomic<bool> const* cancel, std::string_view preamble);
  ~archive();
  archive(archive const&) = delete;
  archive& operator=(archive const&) = delete;

  void add_file(std::filesystem::path const& file, std::atomic<bool> const* cancel);
  // Adds the folder's entry, its files and, when recursive, its subfolders.
  void add_directory(std::filesystem::path const& folder, bool recursive, std::atomic<bool> const* cancel);
  // Writes the end block and closes the file, which is then kept.
  void commit();

private:
  std::filesystem::path archive_file_;
  std::filesystem::path base_folder_;
  std::atomic<bool> const* cancel_;
  std::string preamble_;
  std::ofstream out_;
  bool committed_ = false;
};

// Archives the folder's entries (not the folder's own entry) into a new
// archive. The flag is polled between top-level entries only.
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
