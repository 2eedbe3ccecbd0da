#include "quorix/version_information.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"

namespace quorix {
namespace {

TEST(Version_information, ShortAndLongText)
{
  EXPECT_EQ(Version_information::short_version_string(), u8"Ravnbok version 1.0.22, Linux");
  // Without build notes: the short line and the copyright line, nothing more.
  EXPECT_FALSE(Version_information::is_prerelease());
  EXPECT_FALSE(Version_information::is_special_build());
  EXPECT_FALSE(Version_information::is_private_build());
  EXPECT_EQ(Version_information::version_information_string(),
            u8"Ravnbok version 1.0.22, Linux\nCopyright © 2010-2024 Ravnbok. Alle rettigheder forbeholdes.\n");
  EXPECT_EQ(Version_information::as_string(),
            "Ravnbok version 1.0.22, Linux\nCopyright © 2010-2024 Ravnbok. Alle rettigheder forbeholdes.\n");
}

// The about box shows the version and the installed history: the history's
// newest entry is this version's.
TEST(Version_information, TheInstalledHistoryBeginsWithThisVersion)
{
  std::ifstream history(std::filesystem::path(RAVNBOK_RESOURCES) / "versionshistorik.txt");
  ASSERT_TRUE(history);
  std::string line;
  while (std::getline(history, line) && !line.starts_with("Version ")) {
  }
  EXPECT_EQ(line, "Version " + u8string_to_string(Version_information::file_version()));
}

}  // namespace
}  // namespace quorix
