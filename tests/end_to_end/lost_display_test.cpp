// The X server that goes away under the program after the desktop's file
// chooser has been shown, and while a backup or a restore works behind its
// wait box: the program's own end runs, the typed rows stored, the book let
// go of, nothing half written left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::backup_chooser;
using end_to_end::box_over;
using end_to_end::csv_records;
using end_to_end::left_over;
using end_to_end::open_the_book_again;
using end_to_end::Session_at_home;
using end_to_end::the_backup_in;
using end_to_end::lock_files;
using end_to_end::Period;
using end_to_end::type_a_sale_and_the_next_text;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";
std::string const daybook_title = "Ravnbok - Ravn ApS - Kassekladde";

// The main window of a program just started, on the daybook of a new book;
// empty when that failed.
std::string with_a_new_book(Ravnbok_session& session, Period const& period)
{
  auto const main_window = session.wait_until_ready();
  if (main_window.empty() || !session.create_book(main_window, book_name, period.first_day, period.last_day)) return {};
  return main_window;
}

fs::path the_book_folder(fs::path const& home) { return end_to_end::book_folder_named(home, book_name); }

void expect_both_rows_stored(fs::path const& home, Period const& period)
{
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home), period);
}

void expect_the_program_s_own_end(Ravnbok_session& session)
{
  ASSERT_EQ(session.wait_for_exit(), 1) << session.program().error_output() << session.log();
  auto const log = session.log();
  EXPECT_NE(log.find("] the display is lost: the X server has ended"), std::string::npos) << log;
  EXPECT_NE(log.find("] the display is lost: returning from main, retval 1"), std::string::npos) << log;
  EXPECT_EQ(session.program().error_output().find("Fatal IO error"), std::string::npos)
      << session.program().error_output();
}

}  // namespace

// The desktop's chooser starts GTK, which took over Xlib's handlers for the
// whole process: the lost display then ended the program through GTK's
// ("Fatal IO error 11 (Resource temporarily unavailable) on X server",
// status 1), the cell being typed lost and the book's lock left. Now the
// program's own end runs after any of its choosers, shown and closed, and
// while one is up.
TEST(Lost_display_end_to_end, AfterTheDesktopsFileChooserTheTypedRowsAreStoredAndTheBookLetGo)
{
  struct Case {
    std::string trace;
    std::vector<std::string> menu_keys;
    // A window between the menu and the chooser, and the keys that go on.
    std::string before_chooser;
    std::vector<std::string> to_chooser;
    std::string chooser;
    // The command closed the book, which ends on the book list.
    bool book_closed;
    // The rows typed first, and the display lost with the chooser up.
    bool lost_with_chooser_up = false;
  };
  Case const cases[] = {
      {"a book backup", {"alt+f", "i", "r"}, "Vælg regnskab, der skal sikkerhedskopieres", {"Return"},
       "Vælg filnavn og placering for sikkerhedskopi", true},
      {"a restore", {"alt+f", "d", "r"}, "", {}, "Vælg sikkerhedskopi, der skal indlæses", true},
      {"the automatic backup's folder",
       {"alt+i", "o"},
       "Ravnbok - opsætning af automatisk sikkerhedskopiering",
       {"alt+a"},
       "Vælg mappe til automatiske sikkerhedskopier",
       false},
      {"the automatic backup's folder, the display lost with it up",
       {"alt+i", "o"},
       "Ravnbok - opsætning af automatisk sikkerhedskopiering",
       {"alt+a"},
       "Vælg mappe til automatiske sikkerhedskopier",
       false,
       true},
  };
  Period const period;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    Ravnbok_session::Options desktop_chooser;
    desktop_chooser.fltk_file_chooser = false;
    Ravnbok_session session(desktop_chooser);
    auto const main_window = with_a_new_book(session, period);
    ASSERT_FALSE(main_window.empty()) << session.visible_windows();
    if (c.lost_with_chooser_up) type_a_sale_and_the_next_text(session, main_window, period);
    session.press_keys(main_window, c.menu_keys);
    if (!c.before_chooser.empty()) {
      auto const window = session.wait_for_window(c.before_chooser);
      ASSERT_TRUE(window) << session.visible_windows();
      session.press_keys(*window, c.to_chooser);
    }
    auto const chooser = session.wait_for_window(c.chooser);
    ASSERT_TRUE(chooser) << session.visible_windows();
    // GTK's windows are of the program's class, FLTK's own dialogues of FLTK's.
    auto const window_class = window_property(*chooser, "WM_CLASS");
    ASSERT_NE(window_class.find("\"Ravnbok\""), std::string::npos) << "not GTK's chooser: " << window_class;
    session.screenshot("chooser");
    if (!c.lost_with_chooser_up) {
      session.press_keys(*chooser, {"Escape"});
      if (c.book_closed) {
        open_the_book_again(session, main_window, daybook_title);
      } else {
        session.dismiss(c.before_chooser);
      }
      if (HasFatalFailure()) return;
      type_a_sale_and_the_next_text(session, main_window, period);
    }

    ASSERT_TRUE(session.end_display());
    expect_the_program_s_own_end(session);
    expect_both_rows_stored(session.home(), period);
    EXPECT_EQ(lock_files(session.home()), std::vector<std::string>{});
    EXPECT_NE(session.log().find("] the display is lost: daybook saved"), std::string::npos) << session.log();
  }
}

namespace {

// Polls the process's open files; see stop_once_it_has_open.
bool stop_once_it_had_open(pid_t pid, std::function<bool(fs::path const&)> const& named,
                           std::chrono::milliseconds timeout)
{
  auto const fds = fs::path("/proc") / std::to_string(pid) / "fd";
  auto const has_open = [&] {
    std::error_code error;
    for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
      std::error_code unreadable;
      auto const file = fs::read_symlink(it->path(), unreadable);
      if (!unreadable && named(file)) return true;
    }
    return false;
  };
  auto const give_up = std::chrono::steady_clock::now() + timeout;
  while (!has_open()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  ::kill(pid, SIGSTOP);
  // Stopped once the kernel says so; the file is then open still, or the
  // work ended before it could be stopped.
  for (int i = 0; i < 10'000; ++i) {
    std::ifstream stat(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto const state = text.find(") ");
    if (state != std::string::npos && text[state + 2] == 'T') return has_open();
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Waits, from now on and beside the test, until the process has a file
// open that the test names, and stops the process there; false, and the
// process going on, when it never had.
std::future<bool> stop_once_it_has_open(pid_t pid, std::function<bool(fs::path const&)> named)
{
  return std::async(std::launch::async, [pid, named = std::move(named)] {
    return stop_once_it_had_open(pid, named, 60s);
  });
}

// A voucher file large enough that archiving it takes a while.
void make_the_book_large(fs::path const& home)
{
  std::ofstream file(the_book_folder(home) / "stor.bin", std::ios::binary);
  std::string const block(1 << 20, 'x');
  for (int i = 0; i < 64; ++i) file << block;
}

// Every file of the folder with its size, for a comparison.
std::vector<std::string> sizes_in(fs::path const& folder)
{
  std::vector<std::string> found;
  for (auto const& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      found.push_back(fs::relative(entry.path(), folder).string() + " " + std::to_string(entry.file_size()));
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// The display lost while a backup or a restore works behind its wait box:
// the work stops at its next look at the flag, or ends, and the program
// ends as designed, with no lock, no staged file and no half archive left.
// A backup once crashed there (SIGSEGV) as GTK's handler ran the exit's
// destructors under the working thread; a restore did not look at the flag
// and was waited for without end. The process is stopped while the work
// has its archive open, and the display ended meanwhile. The lock of a
// backed-up book was once held on while its message was shown, and left.
TEST(Lost_display_end_to_end, ABackupOrRestoreUnderWayStopsAndLeavesNothingHalfDone)
{
  enum class Lost { in_backup, under_backup_message, in_restore };
  for (auto const lost : {Lost::in_backup, Lost::under_backup_message, Lost::in_restore}) {
    SCOPED_TRACE(lost == Lost::in_backup              ? "a book backup"
                 : lost == Lost::under_backup_message ? "the backup's message"
                                                      : "a restore");
    Period const period;
    Session_at_home at_home;
    auto& session = *at_home;
    auto const& home = at_home.home();
    auto const main_window = with_a_new_book(session, period);
    ASSERT_FALSE(main_window.empty()) << session.visible_windows();
    auto const pid = session.program().pid();
    make_the_book_large(home);
    auto const chooser = backup_chooser(session, main_window);
    ASSERT_TRUE(chooser) << session.visible_windows();

    if (lost == Lost::in_backup) {
      // Written under no name in the folder, or one of its own until whole.
      auto stopped = stop_once_it_has_open(pid, [&](fs::path const& file) {
        auto const name = file.filename().string();
        return file.parent_path() == home && (name.starts_with('#') || name.starts_with("~ravnbok-sikkerhedskopi"));
      });
      session.press_keys(*chooser, {"Return"});
      ASSERT_TRUE(stopped.get()) << "no archive was being written; log:\n" << session.log();
      ASSERT_TRUE(session.end_display());
      ::kill(pid, SIGCONT);
      expect_the_program_s_own_end(session);
      // A backup that ended first is whole: GNU tar reads it after its 128
      // bytes of noise, every file.
      if (auto const archive = the_backup_in(home); !archive.empty()) {
        int status = -1;
        auto const listing = run_command("tail -c +129 '" + archive.string() + "' | tar -tvf - 2>/dev/null", &status);
        EXPECT_EQ(status, 0) << listing;
        EXPECT_NE(listing.find(std::to_string(64 << 20) + " "), std::string::npos) << listing;
      }
    } else {
      session.press_keys(*chooser, {"Return"});
      auto const done = box_over(session, main_window, "Ravnbok", 120s);
      ASSERT_TRUE(done) << session.visible_windows();
      auto const archive = the_backup_in(home);
      ASSERT_FALSE(archive.empty()) << session.log();
      auto const book_before = sizes_in(the_book_folder(home));
      if (lost == Lost::under_backup_message) {
        ASSERT_TRUE(session.end_display());
      } else {
        session.press_keys(*done, {"Return"});
        ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
        session.press_keys(main_window, {"alt+f", "d", "r"});
        auto const restore_chooser = session.wait_for_window("Vælg sikkerhedskopi, der skal indlæses");
        ASSERT_TRUE(restore_chooser) << session.visible_windows();
        session.press_keys(*restore_chooser, {"End"});
        session.type_text(*restore_chooser, archive.filename().string());
        auto stopped = stop_once_it_has_open(pid, [&](fs::path const& file) { return file == archive; });
        session.press_keys(*restore_chooser, {"Return"});
        ASSERT_TRUE(stopped.get()) << "the archive was never being read; log:\n" << session.log();
        ASSERT_TRUE(session.end_display());
        ::kill(pid, SIGCONT);
      }
      expect_the_program_s_own_end(session);
      EXPECT_EQ(sizes_in(the_book_folder(home)), book_before);
      EXPECT_EQ(csv_records(home / ".ravnbok" / "index.csv").size(), 1u);
    }
    EXPECT_EQ(left_over(home), std::vector<std::string>{}) << session.log();
    EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(the_book_folder(home) / "stamdata.csv", false));
  }
}
