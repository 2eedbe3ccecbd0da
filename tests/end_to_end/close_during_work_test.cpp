// A close from outside that meets the program's own work or state: a
// termination signal while a backup or a restore works behind its wait
// box, a close that could not store the typed rows, and the choices a user
// makes in the same moment as a dialogue closes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/slowed_calls.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::back_up_automatically_into;
using end_to_end::backup_chooser;
using end_to_end::box_over;
using end_to_end::left_over;
using end_to_end::lock_files;
using end_to_end::open_the_book_again;
using end_to_end::Period;
using end_to_end::Session_at_home;
using end_to_end::Slowed_calls;
using end_to_end::start_with_a_new_book;
using end_to_end::the_backup_in;
using end_to_end::type_a_sale_and_the_next_text;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";
std::string const daybook_title = "Ravnbok - Ravn ApS - Kassekladde";

fs::path the_book_folder(fs::path const& home) { return end_to_end::book_folder_named(home, book_name); }

// The windows the program opened after the line of the log that begins at
// `from`.
std::vector<std::string> windows_opened_after(std::string const& log, std::string const& line)
{
  std::vector<std::string> opened;
  auto const start = log.find(line);
  if (start == std::string::npos) return {"(no line \"" + line + "\")"};
  std::string const mark = "] Modal window open \"";
  for (auto at = log.find(mark, start); at != std::string::npos; at = log.find(mark, at + 1))
    opened.push_back(log.substr(at + mark.size(), log.find('"', at + mark.size()) - at - mark.size()));
  return opened;
}

// The lines of the log written at error level.
std::vector<std::string> errors_in(std::string const& log)
{
  std::vector<std::string> errors;
  for (auto at = log.find("][error--]"); at != std::string::npos; at = log.find("][error--]", at + 1))
    errors.push_back(log.substr(at, log.find("[$]", at) - at));
  return errors;
}

struct Work {
  std::string name;
  // From the daybook to the chooser, through the window between.
  std::vector<std::string> keys;
  std::string between;
  std::string chooser;
  std::string box;
  // The program has ended within this after the signal.
  std::chrono::seconds bound;
  // Files of 8 MB in the book's voucher folder, as scanned receipts are:
  // the signal then lands while they are being archived.
  int large_vouchers = 0;
  std::chrono::milliseconds signal_after = 500ms;
};

struct Close_during_work_case {
  Work work;
  int signal;
};

void PrintTo(Close_during_work_case const& c, std::ostream* out) { *out << c.work.name << ", " << sigabbrev_np(c.signal); }

class Close_during_work : public testing::TestWithParam<Close_during_work_case> {};

}  // namespace

// A termination signal while a backup or a restore works behind its wait
// box, the work made to last: the close once hid the wait box, the backup's
// loop asked "Afbryd sikkerhedskopiering?", the close answered it as
// Escape, and the box came back ten times a second (the restore's a
// thousand times), until the work ended by itself half a minute later; a
// session's end would have killed the program first. A backup now stops as
// its "Afbryd" and a yes would stop it; a restore, which has no "Afbryd",
// goes on untouched for at most as long as a lost display waits, is then
// asked to stop, and the program ends as it does there. A system backup
// stopped while a book's files were being archived was told as a failure
// ("Fejl ved systemsikkerhedskopiering"), the stop wrapped in the error
// that names the book. The program ends with status 0 within the bound,
// the typed rows stored, the book whole, old or new, and no window opened
// after the signal but the box that waits for the work to stop.
TEST_P(Close_during_work, TheWorkIsStoppedOrWaitedForAndTheProgramEnds)
{
  auto const& c = GetParam();
  std::signal(SIGINT, SIG_DFL);
  Period const period;
  // With --debug, so that the log names every window opened.
  Session_at_home at_home({"--debug"}, false);
  auto& session = *at_home;
  auto const& home = at_home.home();
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_a_sale_and_the_next_text(session, main_window, period);
  for (int i = 0; i < c.work.large_vouchers; ++i)
    write_file(the_book_folder(home) / "bilag" / ("kvittering-" + std::to_string(i) + ".pdf"),
               std::string(8 << 20, static_cast<char>('a' + i % 26)));
  auto const restore = c.work.name == "restore";
  if (restore) {
    // A backup of the book to restore over it, made at the disk's speed.
    auto const chooser = backup_chooser(session, main_window);
    ASSERT_TRUE(chooser) << session.visible_windows();
    session.press_keys(*chooser, {"Return"});
    auto const done = box_over(session, main_window, "Ravnbok", 120s);
    ASSERT_TRUE(done) << session.visible_windows();
    session.press_keys(*done, {"Return"});
    ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
  }
  auto const pid = session.program().pid();
  Slowed_calls const slow(pid, 2s, Slowed_calls::syncs);
  session.press_keys(main_window, c.work.keys);
  if (!c.work.between.empty()) {
    auto const between = session.wait_for_window(c.work.between, 120s);
    ASSERT_TRUE(between) << session.visible_windows();
    session.press_keys(*between, {"Return"});
  }
  auto const chooser = session.wait_for_window(c.work.chooser, 120s);
  ASSERT_TRUE(chooser) << session.visible_windows();
  if (restore) {
    auto const archive = the_backup_in(home);
    ASSERT_FALSE(archive.empty());
    session.press_keys(*chooser, {"End"});
    session.type_text(*chooser, archive.filename().string());
    session.press_keys(*chooser, {"Return"});
    auto const question = box_over(session, main_window, "Ravnbok", 60s);
    ASSERT_TRUE(question) << session.visible_windows();
    session.press_keys(*question, {"alt+o"});
  } else {
    session.press_keys(*chooser, {"Return"});
  }
  ASSERT_TRUE(session.wait_for_window(c.work.box, 120s)) << session.visible_windows();
  if (c.work.large_vouchers > 0) {
    // As soon as the first of them goes into the archive: the box is seen
    // late on a busy machine, and the archive was once whole by then.
    for (int i = 0; i < 2000 && session.log().find("ustar_file_header \"1/bilag/kvittering") == std::string::npos; ++i)
      std::this_thread::sleep_for(5ms);
  } else {
    std::this_thread::sleep_for(c.work.signal_after);
  }
  session.screenshot("working");

  auto const sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, c.signal), 0);
  ASSERT_EQ(session.wait_for_exit(c.work.bound + 30s), 0) << session.program().error_output() << session.log();
  auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  auto const log = session.log();
  RecordProperty("milliseconds_to_the_end", static_cast<int>(took.count()));
  EXPECT_LT(took, c.work.bound) << took.count() << " ms\n" << log.substr(log.find("] termination signal"));
  for (auto const& opened : windows_opened_after(log, "] termination signal: the window is closed"))
    EXPECT_EQ(opened, "Operationen afbrydes") << log.substr(log.find("] termination signal"));
  EXPECT_EQ(log.find("system_backup_handler exception"), std::string::npos) << log;
  // One line for one backup, the book's name quoted: the handler once told
  // the stop again, without the quotes.
  std::size_t stops = 0;
  for (auto at = log.find("stopped by the close"); at != std::string::npos; at = log.find("stopped by the close", at + 1))
    ++stops;
  EXPECT_LE(stops, 1u) << log;
  EXPECT_EQ(log.find("book backup of"), std::string::npos) << log;
  // The close's stop is no failure: it was logged at error level as an
  // exception, "afbrudt af bruger".
  for (auto const& error : errors_in(log)) {
    EXPECT_EQ(error.find("afbrudt"), std::string::npos) << error;
    EXPECT_EQ(error.find("exception"), std::string::npos) << error;
  }
  if (c.work.large_vouchers > 0) {
    auto const stop = log.find("system backup stopped by the close, in the book \"" + book_name + "\"");
    ASSERT_NE(stop, std::string::npos) << "the stop did not land among the book's files\n" << log;
    auto const line = log.rfind('\n', stop) + 1;
    EXPECT_NE(log.substr(line, stop - line).find("[info---]"), std::string::npos) << log;
  }
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home), period);
  end_to_end::expect_the_book_whole(home, book_name);
  EXPECT_EQ(log.find("Afbryd sikkerhedskopiering?"), std::string::npos);
  if (restore) {
    // Past the bound the restore was cut where it stood, its staged folder
    // and locks left, and the log blamed a lost display. It is asked to
    // stop, and does at its next file, leaving nothing; the log tells of
    // the signal. The next start finds the old book, which opens with its
    // rows.
    EXPECT_EQ(log.find("the display is lost"), std::string::npos) << log;
    EXPECT_EQ(log.find("the work under way did not stop"), std::string::npos) << log;
    EXPECT_EQ(left_over(home), std::vector<std::string>{});
    Ravnbok_session again({.arguments = {}, .shared_home = home});
    auto const window = again.wait_until_ready();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(left_over(home), std::vector<std::string>{});
    open_the_book_again(again, window, daybook_title);
    again.close_window(window);
    EXPECT_EQ(again.wait_for_exit(), 0) << again.program().error_output();
    end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home), period);
  } else {
    EXPECT_EQ(left_over(home), std::vector<std::string>{}) << log;
    // A backup that ended before it saw the flag is whole; one that was
    // stopped left nothing.
    for (auto const& entry : fs::directory_iterator(home)) {
      if (entry.path().extension() != ".ravbak" && entry.path().extension() != ".ravsysbak") continue;
      int status = -1;
      auto const listing =
          run_command("tail -c +129 '" + entry.path().string() + "' | tar -tf - >/dev/null 2>&1", &status);
      EXPECT_EQ(status, 0) << entry.path() << listing;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Works, Close_during_work,
    testing::ValuesIn([] {
      Work const book_backup{"book backup", {"alt+f", "i", "r"}, "Vælg regnskab, der skal sikkerhedskopieres",
                             "Vælg filnavn og placering for sikkerhedskopi", "Sikkerhedskopiering udføres", 20s};
      Work const system_backup{"system backup", {"alt+f", "i", "y"}, "",
                               "Vælg filnavn og placering for systemsikkerhedskopi",
                               "Systemsikkerhedskopiering udføres", 20s};
      Work const restore{"restore", {"alt+f", "d", "r"}, "", "Vælg sikkerhedskopi, der skal indlæses",
                         "Indlæser sikkerhedskopi", 30s};
      Work large_system_backup = system_backup;
      large_system_backup.name = "system backup of a large book";
      large_system_backup.bound = 10s;
      large_system_backup.large_vouchers = 30;
      std::vector<Close_during_work_case> cases;
      for (auto const& work : {book_backup, system_backup, restore})
        for (int const signal : {SIGTERM, SIGHUP}) cases.push_back({work, signal});
      cases.push_back({large_system_backup, SIGTERM});
      return cases;
    }()),
    [](testing::TestParamInfo<Close_during_work_case> const& info) {
      auto name = info.param.work.name + "_" + sigabbrev_np(info.param.signal);
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// A sale typed in the new book's daybook, which cannot be stored (a folder
// stands where its file was), and a SIGTERM: the close fails and its box
// "Luk" says why. Returns where the daybook's file was put aside.
fs::path a_close_that_cannot_store(Ravnbok_session& session, std::string const& main_window, Period const& period)
{
  type_a_sale_and_the_next_text(session, main_window, period);
  auto const daybook = the_book_folder(session.home()) / "kassekladde.csv";
  auto const aside = session.home() / "kassekladde.csv";
  fs::rename(daybook, aside);
  fs::create_directory(daybook);
  EXPECT_EQ(::kill(session.program().pid(), SIGTERM), 0);
  return aside;
}

// A close that could not store the typed rows (here the daybook's file is
// a folder) keeps the program open, as it should; but it was left half
// closed: every file chooser was cancelled from then on ("cancelled by the
// close"), without a word, and a later signal did nothing, so that a
// session's end killed the program and took the rows typed since. Now a
// file chosen after it is attached, and a second signal, from another
// sender, closes with the rows and the file stored.
TEST(Close_end_to_end, AFailedCloseLeavesTheProgramAsItWasAndTheNextSignalCloses)
{
  Period const period;
  Ravnbok_session session;
  std::string const receipt = "kvittering.pdf";
  write_file(session.home() / receipt, "%PDF-1.4\n");
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const aside = a_close_that_cannot_store(session, main_window, period);
  if (HasFailure()) return;
  auto const daybook = the_book_folder(session.home()) / "kassekladde.csv";
  auto const refusal = session.wait_for_window("Luk");
  ASSERT_TRUE(refusal) << session.visible_windows() << session.log();
  EXPECT_NE(session.log().find("Kassekladden kunne ikke gemmes"), std::string::npos) << session.log();
  session.screenshot("refused");
  session.press_keys(*refusal, {"Return"});
  for (int i = 0; i < 200 && session.window_is_shown("Luk"); ++i) std::this_thread::sleep_for(50ms);
  fs::remove(daybook);
  fs::rename(aside, daybook);
  ASSERT_TRUE(session.window_is_shown(daybook_title)) << session.visible_windows();

  end_to_end::attach_through_f4(session, main_window, "Ravnbok - Ravn ApS - Bilagsfiler hørende til kassekladden",
                                receipt, "1");
  if (HasFatalFailure()) return;
  EXPECT_EQ(session.log().find("cancelled by the close"), std::string::npos) << session.log();

  auto const other_sender =
      run_program_for_test({"/bin/kill", "-TERM", std::to_string(session.program().pid())});
  ASSERT_EQ(other_sender.status, 0) << other_sender.error_output;
  ASSERT_EQ(session.wait_for_exit(30s), 0) << session.program().error_output() << session.log();
  auto const folder = the_book_folder(session.home());
  end_to_end::expect_the_sale_and_the_next_text_stored(folder, period);
  std::vector<fs::path> attached;
  for (auto const& entry : fs::directory_iterator(folder / "kladdebilag")) attached.push_back(entry.path());
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(read_file(attached.front()), "%PDF-1.4\n");
  EXPECT_EQ(lock_files(session.home()), std::vector<std::string>{});
}

// A signal while the close shows the alert of its automatic backup (here
// "Fejl ved automatisk sikkerhedskopiering": the book's folder holds a
// pipe, which no archive takes) waited for the user, and a session's end
// killed the program there. The alert goes as its "Luk" would and the close
// ends, with status 0 and the typed rows stored before the alert came.
TEST(Close_end_to_end, ASignalWhileTheCloseShowsAnAlertEndsTheClose)
{
  Period const period;
  Temp_dir home;
  Temp_dir automatic_backups;
  back_up_automatically_into(home.path(), automatic_backups.path());
  Ravnbok_session session({.arguments = {"--debug"}, .shared_home = home.path()});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_a_sale_and_the_next_text(session, main_window, period);
  ASSERT_EQ(::mkfifo((the_book_folder(home.path()) / "rør").c_str(), 0600), 0);

  session.close_window(main_window);
  auto const alert = session.wait_for_window("Fejl ved automatisk sikkerhedskopiering", 60s);
  ASSERT_TRUE(alert) << session.visible_windows() << session.log();
  session.screenshot("the-closes-alert");
  ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
  ASSERT_EQ(session.wait_for_exit(10s), 0) << session.visible_windows() << session.log();
  // With what it told: the log once kept only that a box was closed.
  EXPECT_NE(session.log().find("termination signal: a box of the close under way is closed: \"Fejl ved automatisk "
                               "sikkerhedskopiering\": Regnskabet \"" +
                               book_name + "\" kunne ikke sikkehedskopieres: "),
            std::string::npos)
      << session.log();
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
  EXPECT_EQ(lock_files(home.path()), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(automatic_backups.path()));
}

// A close that could not store the typed rows tells why in a box ("Luk").
// The same SIGTERM again from the same sender while it was up (a logout
// that repeats its SIGTERM) ended the program at once, the rows lost and
// the book's lock left. It closes that box and closes again, with status 0
// and the rows stored.
TEST(Close_end_to_end, TheSameSignalAgainWhileAFailedCloseTellsWhyClosesAgain)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const aside = a_close_that_cannot_store(session, main_window, period);
  if (HasFailure()) return;
  auto const daybook = the_book_folder(session.home()) / "kassekladde.csv";
  ASSERT_TRUE(session.wait_for_window("Luk")) << session.visible_windows() << session.log();
  // As a user frees the disk.
  fs::remove(daybook);
  fs::rename(aside, daybook);
  ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
  ASSERT_EQ(session.wait_for_exit(30s), 0) << session.program().error_output() << session.log();
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(session.home()), period);
  EXPECT_EQ(lock_files(session.home()), std::vector<std::string>{});
}

// One signal, and no other, begins a close whose automatic backup fails
// (the book's folder holds a pipe, which no archive takes) or goes well.
// Its alert "Fejl ved automatisk sikkerhedskopiering" waited for the user
// without end, under scripts/run on a display that nobody sees, and the
// report of the books backed up held the program for its 10 seconds. Each
// now goes by itself after a few seconds, what it told in the log, and the
// program ends with status 0, the typed rows stored.
TEST(Close_end_to_end, OneSignalsCloseWaitsForNoBoxOfItsAutomaticBackup)
{
  struct Case {
    char const* name;
    bool fails;
    // What the log says the box told.
    std::string told;
  };
  Case const cases[] = {
      {"failing", true,
       "\"Fejl ved automatisk sikkerhedskopiering\": Regnskabet \"" + book_name + "\" kunne ikke sikkehedskopieres: "},
      {"done", false,
       "\"Ravnbok\": Følgende regnskaber blev automatisk sikkerhedskopierede:  " + book_name + "  til folderen: "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Period const period;
    Temp_dir home;
    Temp_dir automatic_backups;
    back_up_automatically_into(home.path(), automatic_backups.path());
    Ravnbok_session session({.arguments = {"--debug"}, .shared_home = home.path()});
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    type_a_sale_and_the_next_text(session, main_window, period);
    if (c.fails) {
      ASSERT_EQ(::mkfifo((the_book_folder(home.path()) / "rør").c_str(), 0600), 0);
    }

    auto const sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
    ASSERT_EQ(session.wait_for_exit(60s), 0) << session.visible_windows() << session.log();
    auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    RecordProperty(std::string("milliseconds_to_the_end_") + c.name, static_cast<int>(took.count()));
    auto const log = session.log();
    EXPECT_LT(took, 15s) << took.count() << " ms\n" << log;
    EXPECT_NE(log.find("termination signal: the close shows " + c.told), std::string::npos) << log;
    EXPECT_NE(log.find("termination signal: a box of the close closes by itself"), std::string::npos) << log;
    // Whether the work ended whole, whatever becomes of its box.
    if (c.fails) {
      EXPECT_NE(log.find("automatisk sikkerhedskopiering:Regnskabet"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("automatic backup ended whole, books backed up into \"" +
                         automatic_backups.path().string() + "\": 1"),
                std::string::npos)
          << log;
    }
    end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home.path()), period);
    EXPECT_EQ(lock_files(home.path()), std::vector<std::string>{});
    std::size_t archives = 0;
    for (auto const& entry : fs::directory_iterator(automatic_backups.path()))
      archives += entry.path().extension() == ".ravbak";
    EXPECT_EQ(archives, c.fails ? 0u : 1u);
  }
}

// Escape that closes a dialogue and Ctrl+N sent in the same moment: Ctrl+N
// came in the wait that hid the dialogue, before the handler that had run
// it returned, and was dropped (6 of 10 times). It is held and carried
// out once that handler has returned: "Opret nyt regnskab" opens again.
TEST(Close_end_to_end, AMenuKeyRightAfterTheEscapeThatClosesADialogueIsCarriedOut)
{
  Ravnbok_session session({.arguments = {"--debug"}});
  auto const main_window = session.wait_until_ready();
  ASSERT_FALSE(main_window.empty());
  std::string const title = "Opret nyt regnskab";
  auto const opened = [&] { return session.times_opened(title); };
  session.press_keys(main_window, {"ctrl+n"});
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    auto const dialogue = session.wait_for_window(title);
    ASSERT_TRUE(dialogue) << session.visible_windows();
    ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "windowfocus", "--sync", *dialogue}).status, 0);
    int const before = opened();
    ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "key", "--delay", "0", "Escape", "ctrl+n"}).status, 0);
    auto const give_up = std::chrono::steady_clock::now() + 10s;
    while (opened() == before && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(opened(), before + 1) << "Ctrl+N was dropped";
  }
  auto const dialogue = session.wait_for_window(title);
  ASSERT_TRUE(dialogue);
  session.press_keys(*dialogue, {"Escape"});
  for (int i = 0; i < 200 && session.window_is_shown(title); ++i) std::this_thread::sleep_for(50ms);
  session.close_window(main_window);
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}
