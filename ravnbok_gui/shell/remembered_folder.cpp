/*
 * Stores a chosen folder as a preference.
 */
#include "ravnbok_gui/shell/remembered_folder.hpp"

#include <exception>

#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

void remember_folder(Ravnbok_user_files& user_files, std::u8string const& key, std::filesystem::path const& folder)
{
  try {
    // A relative folder is resolved now, while the current directory still gives it its meaning.
    user_files.store_dir(key, folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder));
  } catch (std::exception const&) {
  }
}

}  // namespace quorix
