// A folder whose files are thrown away, the self-test's books: while the
// object lives, what is written below the folder is not synced to disk,
// which spares the waits of a few hundred syncs at every start. Never for a
// folder that holds a real book: a crash there would lose what it held.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

class Scratch_folder {
public:
  explicit Scratch_folder(std::filesystem::path const& folder);
  ~Scratch_folder();
  Scratch_folder(Scratch_folder const&) = delete;
  Scratch_folder& operator=(Scratch_folder const&) = delete;

  // Whether the path is a scratch folder or lies below one.
  static bool holds(std::filesystem::path const& path);

private:
  std::string folder_;
};

}  // namespace quorix
