#include "ravnbok_engine/temporary_directory.hpp"

#include <string>
#include <system_error>

#include "ravnbok_engine/process_tempdir.hpp"

namespace quorix {

namespace fs = std::filesystem;

temporary_directory::temporary_directory(std::string_view prefix)
    : temporary_directory(Process_tempdir::get(), prefix)
{
}

temporary_directory::temporary_directory(fs::path parent, std::string_view prefix)
{
  auto const folder = fs::absolute(parent);
  for (long n = 1;; ++n) {
    auto candidate = folder / (std::string(prefix) + std::to_string(n));
    if (fs::exists(fs::symlink_status(candidate))) continue;
    // A folder made by somebody else between the look and the creation
    // is theirs: only one that this call created is taken.
    if (fs::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
}

temporary_directory::~temporary_directory()
{
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace quorix
