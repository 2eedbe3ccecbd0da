#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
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

TEST(Book_lifecycle, ABookIsCreatedClosedReopenedRefusedToASecondProgramAndDeleted)
{
  Ravnbok_session session;
  auto const main_window = session.wait_until_ready();
  ASSERT_FALSE(main_window.empty());

  ASSERT_TRUE(session.create_book(main_window, "Ravn ApS 2025", "2025-01-01", "2025-12-31"))
      << session.visible_windows();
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

  {
    Ravnbok_session second({.arguments = {"--debug"}, .shared_home = session.home()});
    auto const second_window = second.wait_until_ready();
    second.press_keys(second_window, {"Return"});
    ASSERT_TRUE(second.wait_for_window("Fejl ved indlæsning af regnskab")) << second.visible_windows();
    second.screenshot("refused");
    second.dismiss("Fejl ved indlæsning af regnskab");
    EXPECT_TRUE(second.wait_for_window("Ravnbok - Vælg regnskab"));
    second.press_keys(second_window, {"alt+f", "l"});
    EXPECT_EQ(second.wait_for_exit(), 0);
    EXPECT_NE(second.log().find("Select_book sentinel_lock exception Ravn ApS 2025[$]"), std::string::npos)
        << second.log();
  }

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

}  // namespace
