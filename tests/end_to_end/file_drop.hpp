// Files dropped on a window as a file manager drops them: the XDND
// protocol spoken from a window of our own, offering a text/uri-list.
// xdotool cannot drag between programs, and a view that takes drops must
// be reached the way a user reaches it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Drops the files at the point (window coordinates) of the top-level
// window. The target may answer the drop with a dialogue before it says
// it is finished: the source waits for that only when it goes.
class File_drop {
public:
  File_drop(std::string const& display_name, std::string const& window_id, int x, int y,
            std::vector<std::filesystem::path> const& files);
  ~File_drop();
  File_drop(File_drop const&) = delete;
  File_drop& operator=(File_drop const&) = delete;

  // Empty once the target took the files, else what went wrong.
  std::string const& problem() const { return problem_; }

private:
  class Source;
  std::unique_ptr<Source> source;
  std::string problem_;
};

}  // namespace test_support
