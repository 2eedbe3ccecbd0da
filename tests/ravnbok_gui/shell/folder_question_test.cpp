#include <gtest/gtest.h>

#include "ravnbok_gui/shell/folder_question.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Folder_question : public test_support::Gui_test {
protected:
  // Whether a box was opened, as the dialogues log it.
  static bool opened(test_support::Log_capture const& log)
  {
    for (auto const& line : log.at(logging::severity_level::debug))
      if (line.find("] Modal window open \"Venter\"") != std::string::npos) return true;
    return false;
  }

  test_support::Temp_dir dir;
  Wait_box const box{u8"Venter", u8"\"/mnt/deling\"", true};
};

// A disk answers at once: nothing is shown, and the answer is the disk's.
TEST_F(Folder_question, ADiskAnswersWithoutABox)
{
  fs::create_directory(dir / "mappe");
  test_support::write_file(dir / "fil", "x");
  struct Case {
    char const* what;
    fs::path path;
    bool folder;
  };
  Case const cases[] = {
      {"a folder", dir / "mappe", true}, {"a file", dir / "fil", false}, {"nothing", dir / "intet", false}};
  logging::set_log_level(logging::severity_level::debug);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::Log_capture log;
    EXPECT_EQ(is_folder_behind_wait_box(c.path, box), c.folder);
    EXPECT_EQ(is_chosen_folder_there(c.path), c.folder);
    EXPECT_FALSE(opened(log));
    EXPECT_EQ(log.contains("the folder \"" + c.path.string() + "\" is missing"), !c.folder);
  }
  logging::set_log_level(logging::severity_level::info);
}

// A share that has stopped answering held the GUI thread in its look for
// good. The look waits on a worker, behind a box that the bound, the user's
// "Afbryd" or a close ends, each told in the log; an answer that comes
// while the box is up is taken. The worker left to the share answers each
// later question too: no second one is left beside it.
TEST_F(Folder_question, AShareThatDoesNotAnswerIsWaitedForOnlyUntilTheBoundAfbrydOrTheClose)
{
  test_support::Hung_share share;
  auto const folder = dir.path();
  auto const told = [&](std::string const& stopped_by) {
    return "the folder \"" + folder.string() + "\" does not answer; " + stopped_by + " stopped the wait";
  };
  test_support::Log_capture log;
  bool shown = false;
  when_shown("Venter", [&](Fl_Window&) { shown = true; });
  EXPECT_EQ(is_folder_behind_wait_box(folder, box, std::chrono::steady_clock::now() + 1s), std::nullopt);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(log.contains(told("the bound")));

  when_shown("Venter", [](Fl_Window& shown) {
    screenshot(shown, "waiting-for-a-folder");
    click(*dynamic_cast<Choice_dialogue&>(shown).first_button());
  });
  EXPECT_EQ(is_folder_behind_wait_box(folder, box), std::nullopt);
  EXPECT_TRUE(log.contains(told("the user")));

  when_shown("Venter", [](Fl_Window&) { EXPECT_TRUE(ask_work_to_stop_for_a_close()); });
  EXPECT_THROW(is_folder_behind_wait_box(folder, box), Stopped_by_the_close);
  EXPECT_TRUE(log.contains(told("the close")));

  when_shown("Venter", [&](Fl_Window&) { share.answer(); });
  EXPECT_EQ(is_folder_behind_wait_box(folder, box), true);
  EXPECT_EQ(share.looks(), 1);
}

// Where the answer only decides where a chooser starts or what a dialogue
// shows, nobody has to free the window: "Venter på folderen" goes by itself
// once the bound has passed, and the folder counts as not there. So does
// it when the close stopped the wait: the chooser it was for is cancelled.
TEST_F(Folder_question, AChosenFolderThatDoesNotAnswerCountsAsGoneAtTheBoundOrTheClose)
{
  test_support::Hung_share share;
  auto const folder = dir.path();
  test_support::Log_capture log;
  bool shown = false;
  when_shown("Venter på folderen", [&](Fl_Window& box) {
    shown = true;
    screenshot(box, "waiting-for-a-chosen-folder");
  });
  auto const asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(is_chosen_folder_there(folder));
  auto const waited = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(shown);
  EXPECT_GE(waited, folder_wait_bound);
  EXPECT_TRUE(log.contains("the folder \"" + folder.string() + "\" does not answer; the bound stopped the wait"));
  EXPECT_FALSE(log.contains("is missing"));

  when_shown("Venter på folderen", [](Fl_Window&) { EXPECT_TRUE(ask_work_to_stop_for_a_close()); });
  EXPECT_FALSE(is_chosen_folder_there(folder));
  EXPECT_TRUE(log.contains("the folder \"" + folder.string() + "\" does not answer; the close stopped the wait"));
}

// A chooser looked at its start folder on the window's thread, and again
// after the window had asked on a worker: over a share that has stopped
// answering it hung there. The window's test asks behind the box; at
// "Afbryd" the chooser starts in the home folder. A close that stops the
// wait opened the chooser all the same, where FLTK's own lists the home
// folder, which may hold the stopped share: it opens none now.
TEST_F(Folder_question, AChoosersStartFolderIsAskedBehindTheBoxAndAClosesStopOpensNoChooser)
{
  test_support::Start_folders_asked_behind_a_box const asked_behind_a_box;
  bool closing = false;
  cancel_file_choosers_when([&closing] { return closing; });
  On_scope_exit const as_before([] { cancel_file_choosers_when({}); });
  test_support::Hung_share share;
  auto const folder = dir.path();
  std::string opened_in;
  test_support::after_afbryd_at_the_box("Læs", opened_in);
  EXPECT_EQ(choose_input_file(u8"Læs", u8"", folder), fs::path());
  EXPECT_EQ(opened_in, std::string(std::getenv("HOME")) + "/");

  test_support::Log_capture log;
  when_shown("Venter på folderen", [&](Fl_Window&) {
    closing = true;
    EXPECT_TRUE(ask_work_to_stop_for_a_close());
  });
  EXPECT_EQ(choose_input_file(u8"Læs", u8"", folder), fs::path());
  EXPECT_TRUE(log.contains("file chooser \"Læs\" cancelled by the close before it showed"));
  EXPECT_EQ(shown_window("Læs"), nullptr);
  EXPECT_EQ(share.looks(), 1);
}

// The box that waits for a folder named it by its whole path: a path wider
// than the box's one line made it a scrolling text, which a wait box takes
// for a fault of the program, and the program ended. The path is cut to
// its end, and the box shows it on its line.
TEST_F(Folder_question, ALongPathIsNamedByItsEndOnTheBoxsLine)
{
  struct Case {
    char const* what;
    std::string path;
    std::u8string shown;
  };
  std::string const long_path = "/media/regnskab/" + std::string(300, 'W') + "/kopier";
  Case const cases[] = {
      {"a short path, whole", "/mnt/deling", u8"\"/mnt/deling\""},
      {"a long path, its end", long_path, u8"\"…" + string_to_u8string(long_path.substr(long_path.size() - 31)) + u8"\""},
      {"wide letters", "/" + std::string(100, 'm') + "/æøå", u8"\"…" + std::u8string(27, u8'm') + u8"/æøå\""},
      {"a line end and a tab", "/mnt/a\nb\tc", u8"\"/mnt/a?b?c\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const shown = backup_texts::folder_waited_for(c.path);
    EXPECT_EQ(shown, c.shown);
    Wait_indicator_dialogue const waiting(u8"Venter på folderen", shown, true);
    ASSERT_NE(waiting.text_widget(), nullptr);
    EXPECT_EQ(waiting.display(), nullptr);
  }
}

}  // namespace
}  // namespace quorix
