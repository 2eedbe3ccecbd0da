// The folders the user chose that the window remembers (the last one used
// for each kind of file, the PDF folder). They may lie on a share that has
// stopped answering, so the window reads and stores them as text, without
// a look: whether one is there is asked only where a chooser starts in it
// (is_chosen_folder_there, on a worker).
#include "ravnbok_gui/shell/main_window.hpp"

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/remembered_folder.hpp"

namespace quorix {

std::filesystem::path Ravnbok_main_window::stored_folder(std::u8string const& key) const
{
  return user_files.stored_dir(key);
}

void Ravnbok_main_window::store_folder(std::u8string const& key, std::filesystem::path const& folder)
{
  remember_folder(user_files, key, folder);
}

}  // namespace quorix
