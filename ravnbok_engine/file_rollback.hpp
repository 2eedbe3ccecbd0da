// The files that one change of a book writes, creates or removes, each kept
// as it was until the whole change is done: a change that fails half way
// puts every one of them back, so the folder is the old one, byte for byte.
// Not a journal on disk: a crash in the middle is not undone.
#pragma once

#include <filesystem>
#include <vector>

namespace quorix {

class File_rollback {
public:
  File_rollback() = default;
  // Puts back everything kept, unless commit() came first.
  ~File_rollback();
  File_rollback(File_rollback const&) = delete;
  File_rollback& operator=(File_rollback const&) = delete;

  // Called before the path is written, replaced, created or removed. A file
  // is kept under a hard link beside it, so keeping copies no bytes; a path
  // that does not exist yet is removed again. A folder that exists needs
  // nothing. Throws std::runtime_error when the file cannot be kept.
  void keep(std::filesystem::path const& path);
  // The data file and its ".checksum" sibling.
  void keep_guarded(std::filesystem::path const& path);
  // The change is complete: the kept old files go.
  void commit() noexcept;

private:
  void roll_back() noexcept;

  struct Kept {
    std::filesystem::path path;
    // Empty when the path did not exist.
    std::filesystem::path old;
  };
  std::vector<Kept> kept_;
  bool committed_ = false;
};

}  // namespace quorix
