/*
 * Drives the program through its windows with keystrokes and checks the outcome in the chart file
 * on disk. Chart_session starts the program and makes a new book; the test then adds, edits and
 * deletes an account in it, and afterwards removes ten accounts and fetches them back from the
 * installed chart. The steps build on one another, since each starts from the rows and the cursor
 * position that the one before left. The program runs as a process of its own, so its changes are
 * awaited by polling with eventually, and record_of turns an account's row into text to compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/layout.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS 2025";
// Built from book_name while the program's statics are initialised, so both titles must stay below
// it.
std::string const chart_title = "Ravnbok - " + book_name + " - Kontoplan";
std::string const editor_title = "Ravnbok - " + book_name + " - Redigér konto";
// Serves both as the source of the rows to add and as the yardstick they are compared with
// afterwards.
fs::path const installed_chart = fs::path(RAVNBOK_PROGRAM).parent_path() / "kontoplaner" /
                                 "Mindre virksomhed med moms.csv";

// Sleeps 200 times 50 ms, about 10 seconds, before it gives up; a condition that already holds
// returns without any sleep.
bool eventually(std::function<bool()> const& done)
{
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // A change that came during the last sleep still counts.
  return done();
}

// Types plain ASCII text into the window that has the keyboard.
void type_text(std::string const& text)
{
  EXPECT_EQ(run_program_for_test({"/usr/bin/xdotool", "type", "--delay", "50", text}).status, 0);
}

// Parses the file afresh on each call, so a polling caller sees what the program has written
// since.
quorix::Layout chart_of(fs::path const& file)
{
  std::istringstream in(read_file(file));
  return quorix::Layout(in);
}

// The account's row of the chart file, its fields joined by ";".
std::string record_of(fs::path const& file, long number)
{
  auto const account = chart_of(file).get_account_description(quorix::Account_number(number));
  // An account that is not in the chart gives an empty string, which is how the test recognises a
  // deletion.
  if (!account.is_valid()) return "";
  std::string text;
  for (auto const& field : account.record()) text += quorix::u8string_to_string(field) + ";";
  return text;
}

// Takes the first folder with an all-digit name. Directory order is unspecified, so the answer is
// definite only while there is a single book; with none the path is empty.
fs::path only_book_folder(fs::path const& user_folder)
{
  for (auto const& entry : fs::directory_iterator(user_folder)) {
    auto const name = entry.path().filename().string();
    if (entry.is_directory() && name.find_first_not_of("0123456789") == std::string::npos) return entry.path();
  }
  return {};
}

class Chart_session {
public:
  // A constructor cannot use ASSERT, which returns a value, so a step that fails returns early and
  // leaves chart empty for the test to check.
  Chart_session()
  {
    main_window = session.wait_until_ready();
    if (main_window.empty()) return;
    session.press_keys(main_window, {"ctrl+n"});
    auto const dialogue = session.wait_for_window("Opret nyt regnskab");
    if (!dialogue) return;
    session.press_keys(*dialogue, {"Home"});
    type_text(book_name + "\t2025-01-01\t2025-12-31");
    session.press_keys(*dialogue, {"Return"});
    if (!session.wait_for_window("Ravnbok - " + book_name + " - Kassekladde")) return;
    chart = only_book_folder(session.home() / ".ravnbok") / "kontoplan.csv";
  }

  // Deletes the account under the cursor, answering "Sle&t".
  void delete_account()
  {
    session.press_keys(main_window, {"Delete"});
    auto const question = session.wait_for_window("Ravnbok");
    ASSERT_TRUE(question) << session.visible_windows();
    session.press_keys(*question, {"alt+t"});
    // The next deletion asks under the same title, so this question must be gone before another
    // call waits for it.
    EXPECT_TRUE(eventually([&] { return !session.window_is_shown("Ravnbok"); }));
  }

  // Answers the two lists of "Tilføj konti fra standardkontoplan (INS)": the
  // installed chart, then the rows marked with the keys.
  void add_from_installed_chart(std::vector<std::string> const& keys)
  {
    session.press_keys(main_window, {"Insert"});
    auto const charts = session.wait_for_window("Hvilken kontoplan skal konti tilføjes fra?");
    ASSERT_TRUE(charts) << session.visible_windows();
    session.press_keys(*charts, {"Return"});
    auto const accounts = session.wait_for_window("Vælg en eller flere konti, der skal tilføjes");
    ASSERT_TRUE(accounts) << session.visible_windows();
    auto all = keys;
    all.push_back("Return");
    session.press_keys(*accounts, all);
  }

  Ravnbok_session session;
  std::string main_window;
  fs::path chart;
};

TEST(Chart_of_accounts, AnAccountIsAddedEditedAndDeletedAndTenComeBackFromTheInstalledChartAllOrNone)
{
  Chart_session run;
  auto& session = run.session;
  ASSERT_FALSE(run.chart.empty()) << session.visible_windows();
  session.press_keys(run.main_window, {"ctrl+3"});
  ASSERT_TRUE(session.wait_for_window(chart_title)) << session.visible_windows();
  session.screenshot("chart");

  // A new account, its fields typed in the form's order.
  session.press_keys(run.main_window, {"alt+n"});
  auto editor = session.wait_for_window(editor_title);
  ASSERT_TRUE(editor) << session.visible_windows();
  // Each tab moves on one field, and two in a row leave a field as it was: the third keeps the "i"
  // seen in the record below.
  type_text("1150\tKursussalg\t\tks\tS\t\t\t1010");
  session.screenshot("new-account");
  session.press_keys(*editor, {"alt+g"});
  EXPECT_TRUE(eventually([&] { return record_of(run.chart, 1150) == "1150;Kursussalg;i;ks;S;;;1010;;"; }))
      << record_of(run.chart, 1150);

  // Edited: name, shortcut and standard-chart number.
  session.press_keys(run.main_window, {"alt+e"});
  editor = session.wait_for_window(editor_title);
  ASSERT_TRUE(editor) << session.visible_windows();
  session.press_keys(*editor, {"ctrl+a"});
  // Typing starts at the name, not the number. The four tabs after "ku" pass over "S" and two
  // empty fields to reach 1010, which becomes 1050.
  type_text("Kurser\t\tku\t\t\t\t1050");
  session.press_keys(*editor, {"alt+g"});
  EXPECT_TRUE(eventually([&] { return record_of(run.chart, 1150) == "1150;Kurser;i;ku;S;;;1050;;"; }))
      << record_of(run.chart, 1150);

  // A name in use is refused by the book, and the file stays as it was.
  auto const before = read_file(run.chart);
  session.press_keys(run.main_window, {"alt+n"});
  editor = session.wait_for_window(editor_title);
  ASSERT_TRUE(editor) << session.visible_windows();
  // Differs from "Kurser" only in its first letter's case, so the refusal also shows that case
  // does not make a name new.
  type_text("1160\tkurser");
  session.press_keys(*editor, {"alt+g"});
  ASSERT_TRUE(session.wait_for_window("Fejl ved redigering af konto")) << session.visible_windows();
  session.screenshot("refused");
  session.dismiss("Fejl ved redigering af konto");
  session.press_keys(*editor, {"Escape"});
  EXPECT_TRUE(eventually([&] { return !session.window_is_shown(editor_title); }));
  EXPECT_EQ(read_file(run.chart), before);

  run.delete_account();
  EXPECT_TRUE(eventually([&] { return record_of(run.chart, 1150).empty(); }));

  // From 1140, where the deletion left the cursor, down to 1470; from there
  // ten accounts up to 1340 are deleted, each leaving the cursor on the one
  // before it.
  auto installed = chart_of(installed_chart).cget_account_descriptions();
  std::vector<long> numbers;
  for (auto const& [number, account] : installed) numbers.push_back(static_cast<long>(number.get_value()));
  auto const index = [&](long n) { return std::find(numbers.begin(), numbers.end(), n) - numbers.begin(); };
  // The rows between the two accounts are counted in the installed chart, which holds only while
  // the book has the same accounts in that stretch.
  session.press_keys(run.main_window, std::vector<std::string>(static_cast<std::size_t>(index(1470) - index(1140)),
                                                               "Down"));
  for (int i = 0; i < 10; ++i) run.delete_account();
  // The end of the range is exclusive, so the + 1 takes 1470 in.
  std::vector<long> const ten(numbers.begin() + index(1340), numbers.begin() + index(1470) + 1);
  ASSERT_EQ(ten.size(), 10U);
  // 1340 is deleted last, so once it is gone the other nine can be checked without waiting.
  EXPECT_TRUE(eventually([&] { return record_of(run.chart, 1340).empty(); }));
  for (long n : ten) EXPECT_EQ(record_of(run.chart, n), "") << n;

  // Ten rows from 1330, which the book has: none is added.
  auto const without_ten = read_file(run.chart);
  // Nine extensions and the row under the cursor make ten: 1330, which clashes, and nine that are
  // missing and could have been added.
  run.add_from_installed_chart(std::vector<std::string>(9, "shift+Down"));
  ASSERT_TRUE(session.wait_for_window("Fejl ved tilføjelse af konti")) << session.visible_windows();
  session.dismiss("Fejl ved tilføjelse af konti");
  EXPECT_TRUE(eventually([&] { return !session.window_is_shown("Fejl ved tilføjelse af konti"); }));
  EXPECT_EQ(read_file(run.chart), without_ten);

  // The ten from 1340: all are added, as the installed chart has them.
  std::vector<std::string> keys{"Down"};
  // "Down" first leaves 1330 for 1340, and the nine extensions then reach 1470.
  keys.insert(keys.end(), 9, "shift+Down");
  run.add_from_installed_chart(keys);
  EXPECT_TRUE(eventually([&] { return !record_of(run.chart, 1470).empty(); }));
  for (long n : ten) EXPECT_EQ(record_of(run.chart, n), record_of(installed_chart, n)) << n;
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(run.chart, false));
  session.screenshot("added");

  session.press_keys(run.main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}

}  // namespace
