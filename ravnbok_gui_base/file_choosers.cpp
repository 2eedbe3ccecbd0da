#include "ravnbok_gui_base/file_choosers.hpp"

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <FL/Fl_Native_File_Chooser.H>

#include "quorix/logging.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

enum class Outcome { chosen, cancelled, failed };

struct Chooser_answer {
  Outcome outcome = Outcome::cancelled;
  std::vector<std::filesystem::path> files;
  std::string error;
};

struct Chooser_request {
  Fl_Native_File_Chooser::Type type;
  int options = Fl_Native_File_Chooser::NO_OPTIONS;
  std::u8string const& title;
  std::u8string const& filter;
  std::u8string const& preset_name;
  std::filesystem::path const& start_folder;
};

std::filesystem::path chosen_path(char const* name)
{
  return u8path(sanitize::copy_valid_utf8(name ? name : "", std::numeric_limits<int>::max()));
}

bool is_existing_folder(std::filesystem::path const& folder)
{
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::filesystem::path home_folder()
{
  char const* const home = std::getenv("HOME");
  return home ? std::filesystem::path(home) : std::filesystem::path();
}

std::function<bool(std::filesystem::path const&)> start_folder_test;

bool is_start_folder_there(std::filesystem::path const& folder)
{
  if (folder.empty()) return false;
  return start_folder_test ? start_folder_test(folder) : is_existing_folder(folder);
}

// The chooser is gone when this returns; the menu stays silenced meanwhile.
Chooser_answer run_chooser(Chooser_request const& request)
{
  Menu_callbacks_blocker const blocker;
  // Without a folder of its own the chooser would open on the desktop's
  // list of recent files, which holds no backup or chart. The home folder
  // is the user's own, no folder chosen.
  auto start = request.start_folder;
  if (!is_start_folder_there(start)) {
    start = home_folder();
    if (!is_existing_folder(start)) start.clear();
  }
  // The close asked for meanwhile, perhaps stopping the wait for the start
  // folder: the chooser is never shown.
  if (file_choosers_are_cancelled()) {
    logging::Log_info() << "file chooser \"" << request.title << "\" cancelled by the close before it showed";
    return {};
  }
  danish_file_chooser_texts();
  Fl_Native_File_Chooser chooser(request.type);
  chooser.options(request.options);
  chooser.title(as_charptr(request.title.c_str()));
  if (!request.filter.empty()) chooser.filter(as_charptr(request.filter.c_str()));
  if (!request.preset_name.empty()) chooser.preset_file(as_charptr(request.preset_name.c_str()));
  if (!start.empty()) chooser.directory(start.c_str());

  int const shown = [&chooser] {
    Desktop_chooser_guard const guard;
    int const answer = chooser.show();
    // The desktop's chooser runs a loop of its own: what was typed for it
    // before it showed, or at a window of the program while it was up,
    // never reached it, and must not act on the windows after it.
    if (guard.desktop()) forget_keys_made_before(request_number_now());
    return answer;
  }();
  Chooser_answer answer;
  // The close hides FLTK's own chooser, which then answers with what it
  // shows, its folder at least: a close cancels, it never chooses.
  if (file_choosers_are_cancelled()) {
    logging::Log_info() << "file chooser \"" << request.title << "\" cancelled by the close";
    return answer;
  }
  switch (shown) {
  case 0:
    answer.outcome = Outcome::chosen;
    for (int i = 0; i < chooser.count(); ++i) answer.files.push_back(chosen_path(chooser.filename(i)));
    if (answer.files.empty()) answer.outcome = Outcome::cancelled;
    break;
  case 1:
    answer.outcome = Outcome::cancelled;
    break;
  default:
    answer.outcome = Outcome::failed;
    answer.error = chooser.errmsg() ? chooser.errmsg() : "";
    break;
  }
  return answer;
}

std::filesystem::path first_or_empty(Chooser_answer const& answer)
{
  if (answer.outcome != Outcome::chosen) return {};
  return answer.files.front();
}

}  // namespace

std::filesystem::path choose_output_file(std::u8string const& title, std::u8string const& filter,
                                         std::u8string const& preset_name, std::u8string const& default_extension,
                                         std::filesystem::path const& start_folder)
{
  auto const answer = run_chooser({Fl_Native_File_Chooser::BROWSE_SAVE_FILE, Fl_Native_File_Chooser::NEW_FOLDER,
                                   title, filter, preset_name, start_folder});
  if (answer.outcome == Outcome::failed) throw std::runtime_error("Fejl ved valg af fil: " + answer.error);
  auto file = first_or_empty(answer);
  if (file.empty()) return {};
  if (!file.has_extension()) file = u8path(file.u8string() + default_extension);

  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    auto const question = u8"Filen \"" + file.u8string() + u8"\" findes allerede\nSkal den eksisterende fil slettes?";
    if (user_choice(question, u8"Nej, fortryd", u8"Sle&t", u8"") != 2) return {};
  }
  return file;
}

std::filesystem::path choose_input_file(std::u8string const& title, std::u8string const& filter,
                                        std::filesystem::path const& start_folder)
{
  return first_or_empty(run_chooser({Fl_Native_File_Chooser::BROWSE_FILE, Fl_Native_File_Chooser::NO_OPTIONS, title,
                                     filter, u8"", start_folder}));
}

std::vector<std::filesystem::path> choose_multiple_files(std::u8string const& title, std::u8string const& filter,
                                                         std::filesystem::path const& start_folder)
{
  auto answer = run_chooser({Fl_Native_File_Chooser::BROWSE_MULTI_FILE, Fl_Native_File_Chooser::NO_OPTIONS, title,
                             filter, u8"", start_folder});
  if (answer.outcome != Outcome::chosen) return {};
  return std::move(answer.files);
}

std::vector<std::filesystem::path> choose_multiple_files(std::u8string const& title,
                                                         std::filesystem::path const& start_folder)
{
  return choose_multiple_files(title, u8"", start_folder);
}

std::filesystem::path choose_directory(std::u8string const& title, std::filesystem::path const& start_folder)
{
  return first_or_empty(run_chooser({Fl_Native_File_Chooser::BROWSE_DIRECTORY, Fl_Native_File_Chooser::NEW_FOLDER,
                                     title, u8"", u8"", start_folder}));
}

void test_start_folders_with(std::function<bool(std::filesystem::path const&)> is_there)
{
  start_folder_test = std::move(is_there);
}

}  // namespace quorix
