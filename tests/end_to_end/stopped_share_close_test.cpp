// A close whose folders lie on a share that has stopped answering (a FUSE
// mount whose daemon is stopped, as a network share whose server went
// away): the close's automatic backup looked at its folder on the window's
// thread, before any bound of the close, and hung there for good, whatever
// signal came after. The program now ends by itself, the typed rows
// stored, before the share answers again.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/stopped_share.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::back_up_automatically_into;
using end_to_end::box_over;
using end_to_end::Period;
using end_to_end::start_with_a_new_book;
using end_to_end::Stopped_share;
using end_to_end::type_a_sale_and_the_next_text;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";
std::string const automatic_backup_box = "Sikkerhedskopiering af ændrede regnskaber";

fs::path the_book_folder(fs::path const& home) { return end_to_end::book_folder_named(home, book_name); }

// The folder did not answer: the wait for it was stopped by `whom`.
std::string no_answer(fs::path const& folder, std::string const& whom)
{
  return "the folder \"" + folder.string() + "\" does not answer; " + whom + " stopped the wait";
}

// A program whose automatic backups go onto the share, with a sale typed
// in the daybook of its new book.
class Closing_over_a_stopped_share : public testing::Test {
protected:
  void SetUp() override
  {
    if (auto const why = Stopped_share::unavailable()) GTEST_SKIP() << *why << ": no share can be stopped";
    share.emplace();
    back_up_automatically_into(home.path(), share->folder());
    start_session();
    main_window = start_with_a_new_book(*session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    type_a_sale_and_the_next_text(*session, main_window, period);
  }

  // Before the session goes: a program held by the share ends only once
  // the share answers.
  void TearDown() override
  {
    if (share) share->go_on();
  }

  void start_session()
  {
    end_to_end::start_beside_a_share(session, {.arguments = {"--debug"}, .shared_home = home.path()});
  }

  Period const period;
  Temp_dir home;
  // Before the session: the share answers again, and goes, once the
  // program has ended.
  std::optional<Stopped_share> share;
  std::optional<Ravnbok_session> session;
  std::string main_window;
};

TEST_F(Closing_over_a_stopped_share, OneSignalEndsTheProgramBeforeTheShareAnswers)
{
  share->stop();
  auto const sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(session->program().pid(), SIGTERM), 0);
  ASSERT_EQ(session->wait_for_exit(60s), 0) << session->visible_windows() << session->log();
  auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  RecordProperty("milliseconds_to_the_end", static_cast<int>(took.count()));
  auto const log = session->log();
  EXPECT_NE(log.find(no_answer(share->folder(), "the close")), std::string::npos) << log;
  EXPECT_NE(log.find("automatic backup stopped by the close"), std::string::npos) << log;
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  EXPECT_EQ(end_to_end::lock_files(home.path()), std::vector<std::string>{});
  share->go_on();
  EXPECT_TRUE(fs::is_empty(share->underneath()));
}

// A person's close waits for the person: the wait box with "Afbryd" is up
// as for any slow backup, where the close once hung without a box. At
// "Afbryd" the close goes on without the backup, at once, the share still
// stopped: by the close box over the book, and by "Filer > Luk" over the
// book list in a second run.
TEST_F(Closing_over_a_stopped_share, APersonsCloseShowsItsWaitBoxAndEndsAtAfbryd)
{
  struct Case {
    char const* how;
    std::vector<std::string> keys;
  };
  Case const cases[] = {{"the close box", {}}, {"Filer > Luk", {"alt+f", "l"}}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.how);
    if (!session) {
      start_session();
      main_window = session->wait_until_ready();
      ASSERT_FALSE(main_window.empty());
    }
    share->stop();
    if (c.keys.empty())
      session->close_window(main_window);
    else
      session->press_keys(main_window, c.keys);
    auto const box = session->wait_for_window(automatic_backup_box, 30s);
    ASSERT_TRUE(box) << session->visible_windows() << session->log();
    session->screenshot("waiting-for-the-share");
    session->press_keys_at_a_wait_box(*box, {"Escape"});
    auto const told = box_over(*session, main_window, "Ravnbok", 30s);
    ASSERT_TRUE(told) << session->visible_windows() << session->log();
    session->screenshot("stopped");
    session->press_keys(*told, {"Return"});
    ASSERT_EQ(session->wait_for_exit(30s), 0) << session->visible_windows() << session->log();
    auto const log = session->log();
    EXPECT_NE(log.find(no_answer(share->folder(), "the user")), std::string::npos) << log;
    EXPECT_NE(log.find("automatic backup stopped by the user"), std::string::npos) << log;
    EXPECT_EQ(end_to_end::lock_files(home.path()), std::vector<std::string>{});
    share->go_on();
    session.reset();
  }
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  EXPECT_TRUE(fs::is_empty(share->underneath()));
}

// The share stops answering while the backup writes onto it: the backup's
// worker is held in the kernel, where no flag reaches it, and "Afbryd"
// once showed "Sikkerhedskopiering afbrydes" for good. Within the close's
// bound the worker is left to the share with what it holds, the close goes
// on, and the program ends without letting go of what the worker uses.
// The book is whole, the typed rows stored.
TEST_F(Closing_over_a_stopped_share, ABackupHeldByTheShareIsLeftToItAfterAfbryd)
{
  // Scanned receipts: the backup is still writing when the share stops.
  for (int i = 0; i < 30; ++i)
    write_file(the_book_folder(home.path()) / "bilag" / ("kvittering-" + std::to_string(i) + ".pdf"),
               std::string(8 << 20, static_cast<char>('a' + i % 26)));
  session->close_window(main_window);
  auto const box = session->wait_for_window(automatic_backup_box, 60s);
  ASSERT_TRUE(box) << session->visible_windows() << session->log();
  for (int i = 0; i < 2000 && session->log().find("ustar_file_header \"bilag/kvittering") == std::string::npos; ++i)
    std::this_thread::sleep_for(5ms);
  share->stop();
  ASSERT_EQ(session->log().find("automatic backup ended whole"), std::string::npos)
      << "the backup ended before the share stopped";
  session->press_keys_at_a_wait_box(*box, {"Escape"});
  auto const left = std::chrono::steady_clock::now() + 60s;
  while (session->log().find("it is left running") == std::string::npos && std::chrono::steady_clock::now() < left)
    std::this_thread::sleep_for(100ms);
  auto const told = box_over(*session, main_window, "Ravnbok", 10s);
  ASSERT_TRUE(told) << session->visible_windows() << session->log();
  session->screenshot("left-to-the-share");
  session->press_keys(*told, {"Return"});
  // The program has ended as far as the share lets it: its windows are
  // gone, and the kernel holds the process until the archive's file on the
  // share is closed, which takes the share's answer.
  std::string const returned = "work left running: returning from main without letting go, retval 0";
  for (int i = 0; i < 300 && session->log().find(returned) == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(session->log().find(returned), std::string::npos) << session->log();
  for (int i = 0; i < 100 && !session->visible_windows_titled("Ravnbok").empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(session->visible_windows_titled("Ravnbok"), std::vector<std::string>{}) << session->visible_windows();
  share->go_on();
  ASSERT_EQ(session->wait_for_exit(30s), 0) << session->visible_windows() << session->log();
  auto const log = session->log();
  EXPECT_NE(log.find("automatic backup stopped by the user"), std::string::npos) << log;
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  end_to_end::expect_the_book_whole(home.path(), book_name);
  for (auto const& entry : fs::directory_iterator(share->underneath()))
    EXPECT_NE(entry.path().extension(), ".ravbak") << "a whole backup in the share: " << entry.path();
}

// The automatic backup's settings dialogue looked at its folder on the
// window's thread: over the stopped share it never showed, though it is
// where the user goes to move the backup off the share, and a signal was
// not acted on until the share answered. It shows within seconds now, the
// folder shown as gone, and one signal ends the program, the typed rows
// stored.
TEST_F(Closing_over_a_stopped_share, TheAutomaticBackupsDialogueShowsAndASignalThenEndsTheProgram)
{
  share->stop();
  auto const asked = std::chrono::steady_clock::now();
  session->press_keys(main_window, {"alt+i", "o"});
  auto const dialogue = session->wait_for_window("Ravnbok - opsætning af automatisk sikkerhedskopiering", 10s);
  ASSERT_TRUE(dialogue) << session->visible_windows() << session->log();
  RecordProperty("milliseconds_to_the_dialogue",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - asked)
                                      .count()));
  session->screenshot("the-automatic-backups-dialogue");
  ASSERT_EQ(::kill(session->program().pid(), SIGTERM), 0);
  ASSERT_EQ(session->wait_for_exit(60s), 0) << session->visible_windows() << session->log();
  auto const log = session->log();
  EXPECT_NE(log.find(no_answer(share->folder(), "the bound")), std::string::npos) << log;
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  EXPECT_EQ(end_to_end::lock_files(home.path()), std::vector<std::string>{});
}

// A start whose PDF folder lies on a share that has stopped answering
// showed no window, deaf to a signal: the main window looked at the folder
// as it was built. It is taken as stored, the book list shows, and a signal
// ends the program at once.
TEST(Starting_over_a_stopped_share, ThePdfFolderThereKeepsNoWindowAway)
{
  if (auto const why = Stopped_share::unavailable()) GTEST_SKIP() << *why << ": no share can be stopped";
  Temp_dir home;
  Stopped_share share;
  fs::create_directory(home / ".ravnbok");
  quorix::Ravnbok_user_files(home / ".ravnbok", u8"Ravnbok", u8"Ravnbok").set_latest_pdf_print_directory(share.folder());
  share.stop();
  {
    Ravnbok_session session({.arguments = {"--debug"}, .shared_home = home.path()});
    end_to_end::Share_answers_at_the_end const answers(share);
    auto const main_window = session.wait_until_ready();
    ASSERT_FALSE(main_window.empty()) << session.visible_windows() << session.log();
    ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
    EXPECT_EQ(session.wait_for_exit(30s), 0) << session.visible_windows() << session.log();
    EXPECT_EQ(session.log().find("Venter på folderen"), std::string::npos) << session.log();
  }
}

// A folder set for the automatic backup and gone since: no backup and
// nothing shown at the close, as before, and now a warning in the log.
TEST(Closing_without_the_automatic_backups_folder, ShowsNothingAndLogsWhy)
{
  Period const period;
  Temp_dir home;
  Temp_dir outside;
  auto const gone = outside / "stik";
  fs::create_directory(gone);
  back_up_automatically_into(home.path(), gone);
  fs::remove(gone);
  Ravnbok_session session({.arguments = {"--debug"}, .shared_home = home.path()});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_a_sale_and_the_next_text(session, main_window, period);
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(30s), 0) << session.visible_windows() << session.log();
  auto const log = session.log();
  auto const close = log.find("Ravnbok_main_window::hide()");
  ASSERT_NE(close, std::string::npos) << log;
  EXPECT_EQ(log.find("] Modal window open", close), std::string::npos) << log.substr(close);
  auto const warning = log.find("automatic backup folder \"" + gone.string() + "\" is missing: no automatic backup");
  ASSERT_NE(warning, std::string::npos) << log;
  auto const line = log.rfind('\n', warning) + 1;
  EXPECT_NE(log.substr(line, warning - line).find("[warning]"), std::string::npos) << log.substr(line);
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
