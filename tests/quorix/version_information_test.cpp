#include "quorix/version_information.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorix
