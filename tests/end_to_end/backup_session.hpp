// What the end-to-end tests of backups, restores and closes share: a
// program started in its home folder, the backup's chooser, the boxes shown
// over a main window that shows no view, what a stopped change leaves, and
// the way back into the book from the book list.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace end_to_end {

// A program started in its home folder, where FLTK's chooser puts the name
// it proposes. Without the leak check for a program that a test traces
// (strace), under which LeakSanitizer, itself a tracer at the end, cannot
// run.
class Session_at_home {
public:
  explicit Session_at_home(std::vector<std::string> arguments = {}, bool leak_check = true)
  {
    auto const here = std::filesystem::current_path();
    std::filesystem::current_path(home_.path());
    auto const* const options = std::getenv("ASAN_OPTIONS");
    std::optional<test_support::Scoped_env> no_leak_check;
    if (!leak_check) no_leak_check.emplace("ASAN_OPTIONS", std::string(options ? options : "") + ":detect_leaks=0");
    session_.emplace(
        test_support::Ravnbok_session::Options{.arguments = std::move(arguments), .shared_home = home_.path()});
    std::filesystem::current_path(here);
  }
  test_support::Ravnbok_session& operator*() { return *session_; }
  std::filesystem::path const& home() const { return home_.path(); }

private:
  test_support::Temp_dir home_;
  std::optional<test_support::Ravnbok_session> session_;
};

// The user folder of the home backs up every changed book into the folder
// at each close.
inline void back_up_automatically_into(std::filesystem::path const& home, std::filesystem::path const& folder)
{
  std::filesystem::create_directory(home / ".ravnbok");
  quorix::Ravnbok_user_files(home / ".ravnbok", u8"Ravnbok", u8"Ravnbok").set_autoback_directory(folder);
}

// The chooser of a backup of the one book, with the name it proposes.
inline std::optional<std::string> backup_chooser(test_support::Ravnbok_session& session,
                                                 std::string const& main_window)
{
  session.press_keys(main_window, {"alt+f", "i", "r"});
  auto const picker = session.wait_for_window("Vælg regnskab, der skal sikkerhedskopieres");
  if (!picker) return std::nullopt;
  session.press_keys(*picker, {"Return"});
  return session.wait_for_window("Vælg filnavn og placering for sikkerhedskopi");
}

// The book backup in the home folder, empty when there is none.
inline std::filesystem::path the_backup_in(std::filesystem::path const& home)
{
  for (auto const& entry : std::filesystem::directory_iterator(home))
    if (entry.path().extension() == ".ravbak") return entry.path();
  return {};
}

// A box titled as the main window may be titled while it shows no view.
inline std::optional<std::string> box_over(test_support::Ravnbok_session& session, std::string const& main_window,
                                           std::string const& title, std::chrono::milliseconds timeout)
{
  auto const give_up = std::chrono::steady_clock::now() + timeout;
  do {
    for (auto const& id : session.visible_windows_titled(title))
      if (id != main_window) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < give_up);
  return std::nullopt;
}

// The files under the user folder that a change or an archive stopped
// half way leaves: staged, kept and record files, and the locks.
inline std::vector<std::string> left_over(std::filesystem::path const& home)
{
  std::vector<std::string> found;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(home / ".ravnbok"))
    if (entry.path().filename().string().starts_with('~')) found.push_back(entry.path().string());
  for (auto const& entry : std::filesystem::directory_iterator(home))
    if (entry.path().filename().string().starts_with("~ravnbok-sikkerhedskopi")) found.push_back(entry.path().string());
  return found;
}

// The book opened again from the book list, where a backup or a restore
// ends, until the window shows its daybook.
inline void open_the_book_again(test_support::Ravnbok_session& session, std::string const& main_window,
                                std::string const& daybook_title)
{
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
  session.press_keys(main_window, {"Return"});
  for (int i = 0; i < 600 && !session.window_is_shown(daybook_title); ++i) {
    if (session.window_is_shown("Sikkerhedskopiering anbefales")) session.dismiss("Sikkerhedskopiering anbefales");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(session.window_is_shown(daybook_title)) << session.visible_windows();
}

// A file of the home folder attached to the daybook's voucher through its
// voucher files (F4, the program's own chooser, the voucher number typed
// in the new file's row), back on the daybook afterwards.
inline void attach_through_f4(test_support::Ravnbok_session& session, std::string const& main_window,
                              std::string const& voucher_files_title, std::string const& file_name,
                              std::string const& voucher)
{
  session.press_keys(main_window, {"F4"});
  auto const files = session.wait_for_window(voucher_files_title);
  ASSERT_TRUE(files) << session.visible_windows();
  session.press_keys(*files, {"F4"});
  std::string const chooser_title = "Vælg fil(er), der skal tilføjes som bilag";
  auto const chooser = session.wait_for_window(chooser_title);
  ASSERT_TRUE(chooser) << session.visible_windows();
  session.type_text(*chooser, file_name);
  session.press_keys(*chooser, {"Return"});
  for (int i = 0; i < 200 && session.window_is_shown(chooser_title); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The grid's cursor stands on the new file's voucher number.
  session.type_text(*files, voucher);
  session.press_keys(*files, {"Return"});
  session.screenshot("attached");
  session.press_keys(*files, {"Escape"});
  for (int i = 0; i < 200 && session.window_is_shown(voucher_files_title); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace end_to_end
