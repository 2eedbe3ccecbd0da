/*
 * Drives the real program through its windows with simulated keys and checks the result both on
 * screen and in the book's files. Each test prepares a debtor book in a temporary home, starts a
 * session sharing that home, and opens the book before going to the customers view. Because the
 * program runs as a separate process, effects are polled for or waited on by window title. Both
 * tests end by closing from the menu and expecting exit status 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/end_to_end/debtor_book_home.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace end_to_end;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const title = "Ravnbok - Ravn ApS 2024";

// Waits until the file holds the text.
bool holds_soon(fs::path const& file, std::string const& text)
{
  // 200 tries with 50 ms between them give the program about 10 seconds to write the file.
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(file) && read_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The main window on the opened book.
std::string open_book(Ravnbok_session& session)
{
  auto const main_window = session.wait_until_ready();
  session.press_keys(main_window, {"Return"});
  // The backup notice is optional: when it does not come, this costs the full 5 seconds and the
  // opening goes on.
  if (auto const notice = session.wait_for_window("Sikkerhedskopiering anbefales", 5s))
    session.press_keys(*notice, {"Return"});
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value; the caller goes on after a failure here.
  EXPECT_TRUE(session.wait_for_window(title + " - Kassekladde")) << session.visible_windows();
  return main_window;
}

TEST(Customer_views, ACustomerIsAddedAndTheAccountSheetShowsTheInvoicesAndPayments)
{
  Temp_dir home;
  prepare_debtor_book(home.path());
  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = home.path()});
  auto const main_window = open_book(session);

  session.press_keys(main_window, {"alt+d", "k"});
  ASSERT_TRUE(session.wait_for_window(title + " - Kunder")) << session.visible_windows();
  session.press_keys(main_window, {"alt+n"});
  auto const editor = session.wait_for_window(title + " - Ny kunde");
  ASSERT_TRUE(editor) << session.visible_windows();
  auto keys = keys_of("mus");
  keys.push_back("Tab");
  for (auto const& key : keys_of("Mus & Co")) keys.push_back(key);
  session.press_keys(*editor, keys);
  session.screenshot("new-customer");
  session.press_keys(*editor, {"alt+g"});
  auto const customers_file = book_folder(home.path()) / "kunder.csv";
  ASSERT_TRUE(holds_soon(customers_file, "\"mus\";\"Mus & Co\"")) << read_file(customers_file);
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(customers_file, false));
  session.screenshot("customers");

  // To Ravn by type-ahead, then to the account sheet; copied out whole.
  session.press_keys(main_window, {"r", "alt+o"});
  ASSERT_TRUE(session.wait_for_window(title + " - Kundekonto")) << session.visible_windows();
  session.screenshot("account-sheet");
  std::string copied;
  // The copy is asked for anew in each round, as the clipboard may still hold older text. The
  // payment row ends the loop; otherwise the last text read is what the checks below print.
  for (int i = 0; i < 100 && copied.find("Indbetaling") == std::string::npos; ++i) {
    session.press_keys(main_window, {"ctrl+k"});
    copied = run_program_for_test({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).output;
    std::this_thread::sleep_for(50ms);
  }
  // The last column is a running balance: the invoice brings it to 1.250,00, and the payment of
  // -1.250,00 below brings it back to 0,00.
  EXPECT_NE(copied.find("\"2024-02-01\"\t\"F17\"\t\"Faktura 17 Ravn & Søn ApS\"\t\"1.250,00\"\t\"1.250,00\""),
            std::string::npos)
      << copied;
  EXPECT_NE(copied.find("\"2024-02-10\"\t\"7\"\t\"Indbetaling Ravn\"\t\"-1.250,00\"\t\"0,00\""), std::string::npos)
      << copied;
  // An empty copy would pass this too, so it means something only together with the two rows found
  // above.
  EXPECT_EQ(copied.find("Krage"), std::string::npos) << copied;

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}

// The customer's account sheet asked for (Alt+O) and Delete typed in one
// go: FLTK handed the Delete to the customers view before the account sheet
// replaced it, "Bekræft sletning" came up, and the replacement ran inside
// that question and freed the view, which then deleted through freed
// memory. The Delete waits for the account sheet, which takes no Delete.
TEST(Customer_views, AKeyTypedWithTheRequestForAnotherViewMeetsThatView)
{
  Temp_dir home;
  prepare_debtor_book(home.path());
  Ravnbok_session session({.arguments = {"--debug"}, .home = true, .shared_home = home.path()});
  auto const main_window = open_book(session);
  auto const questions = [&] { return session.times_opened("Ravnbok"); };
  session.press_keys(main_window, {"alt+d", "k"});
  ASSERT_TRUE(session.wait_for_window(title + " - Kunder")) << session.visible_windows();
  auto const customers_file = book_folder(home.path()) / "kunder.csv";
  auto const customers = read_file(customers_file);
  // Windows with this title may have opened earlier, so only the growth from this count matters.
  int const asked = questions();
  ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "windowfocus", "--sync", main_window}).status, 0);
  // One xdotool call without a delay sends both keys to the focused window, so Delete can arrive
  // before the account sheet is up.
  ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "key", "--delay", "0", "alt+o", "Delete"}).status, 0);
  ASSERT_TRUE(session.wait_for_window(title + " - Kundekonto")) << session.visible_windows();
  // A question that must not come gives nothing to wait for, so it gets a second to appear.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(session.window_is_shown("Ravnbok")) << "asked inside the view's replacement";
  // The count also catches a question that came up and was gone again before the check above.
  EXPECT_EQ(questions(), asked);
  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  // Read after the exit, so that a deletion stored only at the close would show as well.
  EXPECT_EQ(read_file(customers_file), customers);
}

}  // namespace
