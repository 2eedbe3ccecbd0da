// An installation for the about box's tests: the shipped resources copied
// into a folder of the test's own, where a test may change the texts.
#pragma once

#include <filesystem>
#include <string_view>

#include "ravnbok_engine/ravnbok_installation_files.hpp"

namespace shell_test {

inline quorix::Ravnbok_installation_files copied_installation(std::filesystem::path const& folder)
{
  namespace fs = std::filesystem;
  fs::copy(RAVNBOK_RESOURCES, folder / "program", fs::copy_options::recursive);
  return quorix::Ravnbok_installation_files(
      (folder / "program" / "ravnbok").u8string(), folder / "user", u8"Ravnbok version 1.0.22, Linux\n(c) Ravnbok\n",
      u8"Ravnbok version 1.0.22", [](std::u8string_view program) { return fs::path(program); });
}

}  // namespace shell_test
