// The window tests' watchdog, over tests that hang (hanging_window_tests.cpp).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::Temp_dir;

struct Ended {
  std::optional<int> status;
  std::string output;
  std::string errors;
  // What the program left in the temporary folder it was given.
  bool left_files;
};

Ended run_hanging(std::string const& test, Temp_dir const& screenshots)
{
  Temp_dir const temporary;
  test_support::Scoped_env const tmpdir("TMPDIR", temporary.path().string());
  test_support::Scoped_env const pictures("RAVNBOK_SCREENSHOT_DIR", screenshots.path().string());
  test_support::Child_process child({HANGING_WINDOW_TESTS, "--gtest_filter=" + test});
  Ended ended;
  ended.status = child.wait(120s);
  while (auto const line = child.read_line(1s)) ended.output += *line + "\n";
  ended.errors = child.error_output();
  ended.left_files = !std::filesystem::is_empty(temporary.path());
  return ended;
}

bool holds(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// A menu's and a dialogue's loops are closed: the test fails, says what it
// waited for, goes on and ends as a failing test does.
TEST(Watchdog, FailsATestWaitingInAMenuOrADialogueAndClosesIt)
{
  struct Case {
    char const* test;
    char const* waited_for;
    std::vector<char const*> went_on;
  };
  Case const cases[] = {
      {"Hanging.ListsNobodyAnswers", "a choice in the open menu.", {"first list closed", "second list closed"}},
      {"Hanging.ADialogueNobodyCloses", "the dialogue \"Gem bilag\" to be closed.", {"dialogue closed"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.test);
    Temp_dir const screenshots;
    auto const ended = run_hanging(c.test, screenshots);
    EXPECT_EQ(ended.status, 1) << ended.output << ended.errors;
    EXPECT_TRUE(holds(ended.output, "the test waited 3 s for " + std::string(c.waited_for))) << ended.output;
    for (auto const* step : c.went_on) EXPECT_TRUE(holds(ended.output, step)) << step;
    EXPECT_TRUE(std::filesystem::exists(screenshots / (std::string(c.test) + "-watchdog.ppm")));
    EXPECT_FALSE(ended.left_files);
  }
}

// One that never comes back to FLTK's loop ends the program at the last
// resort, and its temporary folder goes with it.
TEST(Watchdog, EndsTheProgramOfATestThatNeverComesBack)
{
  Temp_dir const screenshots;
  auto const ended = run_hanging("Hanging_outside.TheEventLoop", screenshots);
  EXPECT_EQ(ended.status, 1);
  EXPECT_TRUE(holds(ended.errors,
                    "Hanging_outside.TheEventLoop: the test had not ended 10 s after it began. The watchdog ends the "
                    "program.\n"))
      << ended.errors;
  EXPECT_FALSE(ended.left_files);
}

}  // namespace
