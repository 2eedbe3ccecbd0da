#include "quorix/user_notice.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "tests/support/log_capture.hpp"

using namespace quorix;

namespace {

std::vector<std::string> shown;

void record_shown(std::string_view text) { shown.emplace_back(text); }

}  // namespace

// Unlike a recoverable error, which is shown once a run, every notice is the
// user's to read: each reaches the handler and the log, as a warning.
TEST(User_notice, EveryNoticeIsShownAndLoggedAsAWarning)
{
  shown.clear();
  test_support::Log_capture log;
  auto const previous = set_user_notice_handler(record_shown);
  user_notice("første");
  user_notice("anden");
  EXPECT_EQ(set_user_notice_handler(previous), record_shown);

  EXPECT_EQ(shown, (std::vector<std::string>{"første", "anden"}));
  EXPECT_EQ(log.at(logging::severity_level::warning).size(), 2u);
  EXPECT_TRUE(log.contains("User notice: anden"));
  EXPECT_TRUE(log.at(logging::severity_level::error).empty());
}
