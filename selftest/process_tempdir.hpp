// The process's own temporary folder: made at start-up under the system's
// temporary folder, removed with everything in it when the start-up's object
// goes. Stand-in for the self-test until book storage provides it.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorix {

class Process_tempdir {
public:
  explicit Process_tempdir(std::string_view prefix);
  ~Process_tempdir();
  Process_tempdir(Process_tempdir const&) = delete;
  Process_tempdir& operator=(Process_tempdir const&) = delete;

  // Empty while no Process_tempdir exists.
  static std::filesystem::path const& get();
};

}  // namespace quorix
