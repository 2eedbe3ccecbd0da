// The folders the user chose that the window remembers (the last one used
// for each kind of file, the PDF folder) and the start folders it reads
// from them. Whether such a folder is there is asked on a worker: it may
// lie on a share that has stopped answering.
#include "ravnbok_gui/shell/main_window.hpp"

#include <exception>
#include <optional>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;

Wait_box waiting_for(fs::path const& folder)
{
  return {u8"Venter på folderen", backup_texts::folder_waited_for(folder), true};
}

// A preference never stops the program: only the close's stop goes on.
template <typename Store>
void as_a_preference(Store const& store)
{
  try {
    store();
  } catch (Stopped_by_the_close const&) {
    throw;
  } catch (std::exception const&) {
  }
}

// `folder` stored under the key when `is_folder` finds it there, the key
// cleared when it finds none; unanswered, the key stays as it was.
template <typename Is_folder>
void store(Ravnbok_user_files& user_files, std::u8string const& key, fs::path const& folder,
           Is_folder const& is_folder)
{
  as_a_preference([&] {
    auto const absolute = folder.empty() ? fs::path() : fs::absolute(folder);
    // Nothing would change (a close stores the PDF folder each time): no
    // need to ask.
    if (absolute == user_files.stored_dir(key)) return;
    if (absolute.empty()) return user_files.store_dir(key, {});
    if (auto const there = is_folder(absolute)) user_files.store_dir(key, *there ? absolute : fs::path());
  });
}

}  // namespace

fs::path Ravnbok_main_window::stored_folder(std::u8string const& key)
{
  try {
    auto const folder = user_files.stored_dir(key);
    if (!folder.empty() && is_folder_behind_wait_box(folder, waiting_for(folder)).value_or(false)) return folder;
  } catch (std::exception const&) {
    // The close's stop too: the chooser that the folder was for is
    // cancelled by the close.
  }
  return {};
}

void Ravnbok_main_window::store_folder(std::u8string const& key, fs::path const& folder)
{
  store(user_files, key, folder, [](fs::path const& absolute) {
    return is_folder_behind_wait_box(absolute, waiting_for(absolute));
  });
}

void Ravnbok_main_window::store_folder_without_display(std::u8string const& key, fs::path const& folder,
                                                       std::chrono::steady_clock::time_point give_up)
{
  store(user_files, key, folder, [give_up](fs::path const& absolute) { return is_folder_before(absolute, give_up); });
}

}  // namespace quorix
