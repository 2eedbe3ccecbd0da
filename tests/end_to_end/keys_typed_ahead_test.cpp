// Keys typed faster than the program answers, as an impatient bookkeeper
// types and as a busy machine delivers them: in one go. Each key reaches
// the next window that takes keys when its turn comes, in the order typed:
// never a wait box that showed after it, never a window after the
// desktop's file chooser it was typed for.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/typed_keys.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::append;
using end_to_end::book_folder_named;
using end_to_end::csv_records;
using end_to_end::files_ending_in;
using end_to_end::keys_of_a_row;
using end_to_end::opened_at_least;
using end_to_end::Period;
using end_to_end::start_with_a_new_book;
using end_to_end::type_in_one_go;
using end_to_end::typed_rows;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";
std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";
std::string const print_offer_title = "Ravnbok";

// Whether a window of the title is still up after the wait, a time only a
// box that nobody closes takes.
bool left_up(Ravnbok_session& session, std::string const& title)
{
  for (int i = 0; i < 200; ++i) {
    if (!session.window_is_shown(title)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

struct Burst_case {
  char const* trace;
  bool stopped;
};

}  // namespace

// Ten rows typed in one go, with F8 and Escape after every second row (the
// check, and its warnings closed): the keys held behind the first F8 were
// handed on, and the next F8 among them opened its warnings box, whose loop
// threw away everything after it, its Escape and the rows that followed.
// Each key now reaches the window up at its turn: the Escape the warnings,
// the rows the grid. Eight bursts, every row arrives, and no box stays up.
TEST(Keys_typed_ahead, RowsTypedInOneGoWithChecksBetweenArriveWhole)
{
  for (auto const& c : {Burst_case{"read as typed", false}, Burst_case{"read in one go", true}}) {
    SCOPED_TRACE(c.trace);
    Period const period;
    Ravnbok_session session({.arguments = {"--debug"}});
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    auto const folder = book_folder_named(session.home(), book_name);
    auto const day = period.today.iso();
    constexpr int bursts = 8;
    constexpr int rows_a_burst = 10;
    std::vector<std::vector<std::string>> typed;
    for (int burst = 0; burst < bursts; ++burst) {
      SCOPED_TRACE("burst " + std::to_string(burst + 1));
      std::vector<std::string> keys;
      for (int row = 0; row < rows_a_burst; ++row) {
        int const number = burst * rows_a_burst + row + 1;
        std::string const text = "salg " + std::to_string(number);
        std::string const amount = std::to_string(number * 10);
        append(keys, keys_of_a_row(day, text, amount));
        typed.push_back({day, text, "1100", "S", "", amount + ",00", "5310"});
        if (row % 2 == 1) append(keys, {"F8", "Escape"});
      }
      type_in_one_go(session, main_window, keys, c.stopped);
      if (HasFatalFailure()) return;
      // Every check has come and gone once its warnings box was opened as
      // often as F8 was typed.
      int const checks = (burst + 1) * rows_a_burst / 2;
      EXPECT_EQ(opened_at_least(session, warnings_title, checks), checks) << "an F8 was lost";
      EXPECT_FALSE(left_up(session, warnings_title)) << "the warnings box stayed up: its Escape was lost\n"
          << session.visible_windows();
    }
    session.screenshot(c.stopped ? "stopped" : "typed");
    session.close_window(main_window);
    ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
    auto const stored = typed_rows(folder / "kassekladde.csv");
    EXPECT_EQ(stored.size(), typed.size());
    for (std::size_t i = 0; i < std::max(stored.size(), typed.size()); ++i) {
      auto const row = [](auto const& rows, std::size_t at) {
        std::string text;
        if (at < rows.size())
          for (auto const& field : rows[at]) text += field + "|";
        return text;
      };
      EXPECT_EQ(row(stored, i), row(typed, i)) << "row " << i + 1;
    }
  }
}

// F10, the warnings' "Ja" and the print offer's "Nej" typed in one go: the
// "Nej" answered the print offer in some runs and was dropped in others,
// where the offer stayed up. It reaches the offer every time.
TEST(Keys_typed_ahead, ThePostingsAnswersTypedInOneGoAnswerItsQuestions)
{
  Period const period;
  Ravnbok_session session({.arguments = {"--debug"}});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const folder = book_folder_named(session.home(), book_name);
  auto const day = period.today.iso();
  std::size_t postings = csv_records(folder / "posteringer.csv").size();
  int round = 0;
  for (bool const stopped : {false, true, false, true}) {
    SCOPED_TRACE("round " + std::to_string(++round) + (stopped ? ", read in one go" : ""));
    std::vector<std::string> keys = keys_of_a_row(day, "kontantsalg", "100");
    append(keys, {"F10", "alt+j", "alt+n"});
    int const offered = session.times_opened(print_offer_title);
    type_in_one_go(session, main_window, keys, stopped);
    if (HasFatalFailure()) return;
    EXPECT_EQ(opened_at_least(session, print_offer_title, offered + 1), offered + 1);
    EXPECT_FALSE(left_up(session, print_offer_title)) << "the print offer was left unanswered\n"
        << session.visible_windows();
    EXPECT_FALSE(session.window_is_shown("Ravnbok - udskrift")) << "the print dialogue opened";
    auto const now = csv_records(folder / "posteringer.csv").size();
    EXPECT_EQ(now, postings + 3) << "the voucher was not posted once";
    postings = now;
  }
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_TRUE(csv_records(folder / "kassekladde.csv").empty());
  EXPECT_EQ(session.times_opened("Ravnbok - udskrift"), 0);
}

// Escape on the daybook's voucher files, with the X focus on that dialogue
// (as a window manager gives it), and a voucher number typed right after it
// in one go: X addressed the number to the dialogue, which Escape had
// closed, and FLTK dropped it. It reaches the daybook's cell.
TEST(Keys_typed_ahead, TextTypedRightAfterEscapeClosesADialogueReachesTheDaybook)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const folder = book_folder_named(session.home(), book_name);
  auto const day = period.today.iso();
  // A posting leaves the cursor on the voucher cell of the new row.
  auto keys = keys_of_a_row(day, "kontantsalg", "100");
  append(keys, {"F10"});
  type_in_one_go(session, main_window, keys, false);
  if (session.wait_for_window(warnings_title, std::chrono::seconds(10)))
    session.press_keys(*session.wait_for_window(warnings_title), {"alt+j"});
  auto const offer = session.wait_for_window(print_offer_title);
  ASSERT_TRUE(offer) << session.visible_windows();
  session.press_keys(*offer, {"alt+n"});
  for (int i = 0; i < 200 && session.window_is_shown(print_offer_title); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  session.press_keys(main_window, {"F4"});
  auto const files = session.wait_for_window("Ravnbok - " + book_name + " - Bilagsfiler hørende til kassekladden");
  ASSERT_TRUE(files) << session.visible_windows();
  type_in_one_go(session, *files, {"Escape", "7", "7", "7", "Tab"}, true);
  for (int i = 0; i < 100 && session.window_is_shown("Ravnbok - " + book_name + " - Bilagsfiler hørende til kassekladden");
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session.screenshot("typed-after-escape");
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const stored = csv_records(folder / "kassekladde.csv");
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_FALSE(stored[0].empty());
  EXPECT_EQ(stored[0][0], "777");
}

// A system backup's file name taken in its chooser with Return, and the
// Escape for the "done" box typed with it, read in one go: the Escape was
// held behind the backup and reached its wait box, which stopped it ("Fejl
// ved systemsikkerhedskopiering", "afbrudt af bruger", no archive). It
// waits for the "done" box, and the backup is made every time.
TEST(Keys_typed_ahead, TheDoneBoxsEscapeTypedWithTheChoosersReturnNeverStopsTheBackup)
{
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Period const period;
    // Where FLTK's chooser puts the name it proposes.
    end_to_end::Session_at_home at_home({"--debug"});
    auto& session = *at_home;
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    int const boxes = session.times_opened("Ravnbok");
    session.press_keys(main_window, {"alt+f", "i", "y"});
    auto const chooser = session.wait_for_window("Vælg filnavn og placering for systemsikkerhedskopi");
    ASSERT_TRUE(chooser) << session.visible_windows();
    type_in_one_go(session, *chooser, {"Return", "Escape"}, true);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
    EXPECT_EQ(opened_at_least(session, "Ravnbok", boxes + 1), boxes + 1) << "no \"done\" box";
    EXPECT_FALSE(left_up(session, "Ravnbok")) << "the \"done\" box stayed up\n" << session.visible_windows();
    EXPECT_FALSE(session.window_is_shown("Fejl ved systemsikkerhedskopiering"));
    session.close_window(main_window);
    ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
    EXPECT_EQ(files_ending_in(at_home.home(), ".ravsysbak").size(), 1u);
    EXPECT_EQ(session.log().find("afbrudt"), std::string::npos) << session.log();
  }
}

// The book backup typed ahead in one go with the desktop's chooser, which
// runs a loop of its own: the keys typed for it never reached it, and once
// the user closed it, they opened the book again from the list and
// answered its question, windows the user never saw. They are forgotten:
// the chooser is left for the user, and after it the list stays.
TEST(Keys_typed_ahead, KeysTypedForTheDesktopsChooserNeverActAfterIt)
{
  Period const period;
  Ravnbok_session session({.arguments = {"--debug"}, .fltk_file_chooser = false});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  int const boxes = session.times_opened("Ravnbok");
  type_in_one_go(session, main_window, {"alt+f", "i", "r", "Return", "Return", "Return", "Return"}, true);
  if (HasFatalFailure()) return;
  std::string const chooser_title = "Vælg filnavn og placering for sikkerhedskopi";
  auto const chooser = session.wait_for_window(chooser_title);
  ASSERT_TRUE(chooser) << session.visible_windows();
  session.screenshot("desktop-chooser");
  session.press_keys(*chooser, {"Escape"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
  // Whatever was still to act comes before a dialogue opened after it.
  session.press_keys(main_window, {"ctrl+n"});
  auto const new_book = session.wait_for_window("Opret nyt regnskab");
  ASSERT_TRUE(new_book) << session.visible_windows();
  EXPECT_TRUE(session.window_is_shown("Ravnbok - Vælg regnskab")) << session.visible_windows();
  EXPECT_EQ(session.times_opened("Sikkerhedskopiering anbefales"), 0);
  EXPECT_EQ(session.times_opened("Ravnbok"), boxes) << "a \"done\" box opened";
  session.press_keys(*new_book, {"Escape"});
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_EQ(files_ending_in(session.home(), ".ravbak"), std::vector<fs::path>{});
}

// A menu typed ahead with keys it has no use for and the Escape that
// closes it, then a voucher number, read in one go: the menu took one key
// a wait, and where one drew nothing its wait slept until some other event
// came, the menu left open for many seconds. It closes at once, with no
// other input, and the number reaches the daybook's cell.
TEST(Keys_typed_ahead, AMenuTypedAheadClosesWithoutOtherInput)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const folder = book_folder_named(session.home(), book_name);
  type_in_one_go(session, main_window, {"alt+f", "z", "x", "q", "w", "Escape", "7", "7", "7", "Tab"}, true);
  if (HasFatalFailure()) return;
  // A menu whose wait sleeps on is woken only by the program's timers, a
  // key each, seconds apart: one that closes at once has long closed here.
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    closed = !session.menu_is_shown(0ms);
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(closed) << "the menu stayed open";
  session.screenshot("menu-typed-ahead");
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const stored = csv_records(folder / "kassekladde.csv");
  ASSERT_FALSE(stored.empty());
  ASSERT_FALSE(stored[0].empty());
  EXPECT_EQ(stored[0][0], "777");
}
