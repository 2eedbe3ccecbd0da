/*
 * Checks that a path names an existing folder or regular file and returns it in absolute form, or
 * throws the message for the user.
 */
#include "ravnbok_engine/must_exist.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"

namespace quorix::misc {

namespace fs = std::filesystem;

fs::path must_exist(fs::path const& path, std::u8string_view what, bool folder)
{
  // Made absolute first, so that the message shows where a relative path was looked for.
  auto const absolute = fs::absolute(path);
  // Both tests follow symbolic links.
  if (folder ? fs::is_directory(absolute) : fs::is_regular_file(absolute)) return absolute;
  composer message;
  if (what.empty())
    message << (folder ? "Folderen" : "Filen");
  else
    message << what;
  throw std::runtime_error(message << " '" << absolute.native() << "' blev ikke fundet");
}

fs::path folder_must_exist(fs::path const& path, std::u8string_view what) { return must_exist(path, what, true); }

fs::path file_must_exist(fs::path const& path, std::u8string_view what) { return must_exist(path, what, false); }

}  // namespace quorix::misc
