// A folder the user has just chosen, remembered in the settings for the
// next chooser of its kind. It is stored as chosen, without a look: the
// chooser has just shown it, and one gone since is found out where a
// chooser is to start in it (is_chosen_folder_there). A look here could wait
// without end on a share that has stopped answering.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

class Ravnbok_user_files;

// Its absolute path stored under the key; an empty folder clears the key.
// Errors are swallowed: a preference never stops the program.
void remember_folder(Ravnbok_user_files& user_files, std::u8string const& key, std::filesystem::path const& folder);

}  // namespace quorix
