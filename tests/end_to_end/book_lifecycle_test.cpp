#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<fs::path> book_folders(fs::path const& user_folder)
{
  std::vector<fs::path> folders;
  for (auto const& entry : fs::directory_iterator(user_folder)) {
    auto const name = entry.path().filename().string();
    if (entry.is_directory() && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      folders.push_back(entry.path());
  }
  return folders;
}

std::string const book_title = "Ravnbok - Ravn ApS 2025 - Kassekladde";

// The main window once a new book "Ravn ApS 2025" is open on its daybook;
// empty when it did not come.
std::string main_window_with_a_new_book(Ravnbok_session& session)
{
  auto const main_window = session.wait_until_ready();
  if (main_window.empty() || !session.create_book(main_window, "Ravn ApS 2025", "2025-01-01", "2025-12-31")) {
    ADD_FAILURE() << "no new book; windows: " << session.visible_windows();
    return {};
  }
  return main_window;
}

std::string master_data_value(fs::path const& folder, std::string const& key)
{
  for (auto const& row : end_to_end::csv_records(folder / "stamdata.csv"))
    if (row.size() >= 2 && row[0] == key) return row[1];
  return "missing: " + key;
}

TEST(Book_lifecycle, ABookIsCreatedClosedReopenedRefusedToASecondProgramAndDeleted)
{
  Ravnbok_session session;
  auto const main_window = main_window_with_a_new_book(session);
  ASSERT_FALSE(main_window.empty());
  session.screenshot("opened");

  auto const folders = book_folders(session.home() / ".ravnbok");
  ASSERT_EQ(folders.size(), 1u);
  int data_files = 0;
  for (auto const& entry : fs::directory_iterator(folders.front())) {
    if (entry.path().extension() != ".csv") continue;
    ++data_files;
    EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(entry.path(), false)) << entry.path();
  }
  EXPECT_GE(data_files, 13);

  // Closed through the book selection and opened again from its list.
  session.press_keys(main_window, {"ctrl+o"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab"));
  session.press_keys(main_window, {"Return"});
  session.dismiss("Sikkerhedskopiering anbefales");
  ASSERT_TRUE(session.wait_for_window(book_title)) << session.visible_windows();

  // The second program closes with an automatic-backup folder set: the book
  // the first holds is left to the first's close, with a warning in the
  // log. It was told in an alert without a time-out, and the close waited
  // for it.
  Temp_dir automatic_backups;
  {
    quorix::Ravnbok_user_files settings(session.home() / ".ravnbok", u8"Ravnbok", u8"Ravnbok");
    settings.set_autoback_directory(automatic_backups.path());
  }
  {
    Ravnbok_session second({.arguments = {"--debug"}, .shared_home = session.home()});
    auto const second_window = second.wait_until_ready();
    second.press_keys(second_window, {"Return"});
    ASSERT_TRUE(second.wait_for_window("Fejl ved indlæsning af regnskab")) << second.visible_windows();
    second.screenshot("refused");
    second.dismiss("Fejl ved indlæsning af regnskab");
    EXPECT_TRUE(second.wait_for_window("Ravnbok - Vælg regnskab"));
    second.press_keys(second_window, {"alt+f", "l"});
    // Only the notice that nothing was backed up, which closes by itself.
    EXPECT_EQ(second.wait_for_exit(30s), 0) << second.visible_windows();
    auto const log = second.log();
    EXPECT_NE(log.find("Select_book sentinel_lock exception Ravn ApS 2025[$]"), std::string::npos) << log;
    auto const skipped = log.find("autoback of 'Ravn ApS 2025' failed: ");
    ASSERT_NE(skipped, std::string::npos) << log;
    auto const line_start = log.rfind('\n', skipped) + 1;
    EXPECT_NE(log.substr(line_start, skipped - line_start).find("[warning]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Modal window open \"Fejl ved automatisk sikkerhedskopiering\""), std::string::npos) << log;
  }
  EXPECT_TRUE(fs::is_empty(automatic_backups.path()));

  session.press_keys(main_window, {"ctrl+o"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab"));
  session.press_keys(main_window, {"Delete"});
  auto const question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.screenshot("delete-question");
  session.press_keys(*question, {"alt+t"});
  for (int i = 0; i < 100 && fs::exists(folders.front()); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(folders.front()));
  EXPECT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab"));

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}

// A name typed into the master data view without Tab, then the daybook: the
// view was destroyed with its name field holding the focus, the field's
// change action ran on the half-destroyed view, and the program ended with
// "Ups... Intern fejl!" and the book's lock left behind.
TEST(Book_lifecycle, LeavingTheMasterDataWhileANameIsTypedKeepsTheProgramAndTheBooksName)
{
  Ravnbok_session session;
  auto const main_window = main_window_with_a_new_book(session);
  ASSERT_FALSE(main_window.empty());

  session.press_keys(main_window, {"ctrl+1"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Ravn ApS 2025 - Stamdata")) << session.visible_windows();
  // The view opens with the keyboard in the name field.
  session.press_keys(main_window, {"End"});
  session.type_text(main_window, " B");
  session.screenshot("typed");
  session.press_keys(main_window, {"ctrl+2"});
  ASSERT_TRUE(session.wait_for_window(book_title)) << session.visible_windows();
  EXPECT_FALSE(session.wait_for_exit(500ms)) << "the program ended; log:\n" << session.log();
  session.screenshot("daybook");

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_EQ(session.log().find("Internal error"), std::string::npos) << session.log();
  auto const folder = end_to_end::book_folder_named(session.home(), "Ravn ApS 2025");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(master_data_value(folder, "Regnskabsnavn"), "Ravn ApS 2025");
  EXPECT_EQ(end_to_end::lock_files(session.home()), std::vector<std::string>{});
}

// A file put into the daybook's voucher folder from outside: the opening
// deleted it, rightly, but said so in "Ups... Intern fejl!", with an apology
// and a plea to write to support. It is told plainly.
TEST(Book_lifecycle, AFilePutIntoTheVoucherFolderFromOutsideIsToldPlainlyAtOpening)
{
  Ravnbok_session session;
  auto const main_window = main_window_with_a_new_book(session);
  ASSERT_FALSE(main_window.empty());
  session.press_keys(main_window, {"ctrl+o"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab"));
  auto const folder = end_to_end::book_folder_named(session.home(), "Ravn ApS 2025");
  ASSERT_FALSE(folder.empty());
  write_file(folder / "kladdebilag" / "lagt her.txt", "ikke et bilag");

  session.press_keys(main_window, {"Return"});
  auto const notice = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(notice) << session.visible_windows();
  session.screenshot("notice");
  EXPECT_FALSE(session.window_is_shown("Ups... Intern fejl!")) << session.visible_windows();
  session.press_keys(*notice, {"Return"});
  session.dismiss("Sikkerhedskopiering anbefales");
  ASSERT_TRUE(session.wait_for_window(book_title)) << session.visible_windows();
  EXPECT_FALSE(fs::exists(folder / "kladdebilag" / "lagt her.txt"));

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const log = session.log();
  EXPECT_NE(log.find("User notice: Konsistenscheck for kladdebilag fejlede:"), std::string::npos) << log;
  EXPECT_NE(log.find("\"forældreløs\" bilagsfil: \"lagt her.txt\""), std::string::npos) << log;
  EXPECT_EQ(log.find("Internal error"), std::string::npos) << log;
}

}  // namespace
