// A numbered folder that lives exactly as long as its object: made at
// construction, removed with everything in it at destruction. By default it
// lies in the process's temporary folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorix {

class temporary_directory {
public:
  // In Process_tempdir::get().
  explicit temporary_directory(std::string_view prefix);
  // Named prefix + the first free number from 1 in `parent`; the file
  // system's error propagates when it cannot be made.
  temporary_directory(std::filesystem::path parent, std::string_view prefix);
  ~temporary_directory();
  temporary_directory(temporary_directory const&) = delete;
  temporary_directory& operator=(temporary_directory const&) = delete;

  std::filesystem::path get_path() const { return path_; }

private:
  std::filesystem::path path_;
};

}  // namespace quorix
