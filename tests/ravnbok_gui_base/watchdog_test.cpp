// The window tests' watchdog, over tests that hang (hanging_window_tests.cpp).
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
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
  std::chrono::steady_clock::duration took;
};

Ended run_hanging(std::string const& test, Temp_dir const& screenshots)
{
  Temp_dir const temporary;
  test_support::Scoped_env const tmpdir("TMPDIR", temporary.path().string());
  test_support::Scoped_env const pictures("RAVNBOK_SCREENSHOT_DIR", screenshots.path().string());
  auto const start = std::chrono::steady_clock::now();
  test_support::Child_process child({HANGING_WINDOW_TESTS, "--gtest_filter=" + test});
  Ended ended;
  ended.status = child.wait(120s);
  ended.took = std::chrono::steady_clock::now() - start;
  while (auto const line = child.read_line(1s)) ended.output += *line + "\n";
  ended.errors = child.error_output();
  ended.left_files = !std::filesystem::is_empty(temporary.path());
  return ended;
}

bool holds(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// A menu's and a dialogue's loops are closed: the test fails, says what it
// waited for, goes on and ends as a failing test does. A dialogue is
// watched from the moment it is seen, not from an earlier one's.
TEST(Watchdog, FailsATestWaitingInAMenuOrADialogueAndClosesIt)
{
  struct Case {
    char const* test;
    char const* waited_for;
    std::vector<char const*> went_on;
    std::chrono::seconds not_before;
  };
  Case const cases[] = {
      {"Hanging.ListsNobodyAnswers", "a choice in the open menu.", {"first list closed", "second list closed"}, 3s},
      {"Hanging.ADialogueNobodyCloses", "the dialogue \"Gem bilag\" to be closed.", {"dialogue closed"}, 3s},
      {"Hanging.ADialogueNobodyClosesAfterOneThatClosedItself",
       "the dialogue \"Anden\" to be closed.",
       {"first dialogue closed", "second dialogue closed"},
       5s},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.test);
    Temp_dir const screenshots;
    auto const ended = run_hanging(c.test, screenshots);
    EXPECT_EQ(ended.status, 1) << ended.output << ended.errors;
    EXPECT_TRUE(holds(ended.output, "the test waited 3 s for " + std::string(c.waited_for))) << ended.output;
    for (auto const* step : c.went_on) EXPECT_TRUE(holds(ended.output, step)) << step;
    EXPECT_GE(ended.took, c.not_before);
    EXPECT_TRUE(std::filesystem::exists(screenshots / (std::string(c.test) + "-watchdog.ppm")));
    EXPECT_FALSE(ended.left_files);
  }
}

// A test that never comes back to FLTK's loop, or whose loop sleeps on with
// nothing to wake it once its dialogue was hidden, ends the program at the
// last resort or at its own bound, saying what it waited for; its temporary
// folder goes with it. The watchdog woke no loop that slept: had it, the
// loop would have returned and the test passed.
TEST(Watchdog, EndsTheProgramOfATestThatNeverComesBackSayingWhatItWaitedFor)
{
  struct Case {
    char const* test;
    char const* said;
  };
  Case const cases[] = {
      {"Hanging_outside.TheEventLoop",
       R"(Hanging_outside\.TheEventLoop: the test had not ended 10 s after it began\. )"
       R"(It has not come round FLTK's event loop since it began\. The watchdog ends the program\.)"},
      {"Hanging.ALoopSleepsOnAfterItsDialogueWasHidden",
       R"(Hanging\.ALoopSleepsOnAfterItsDialogueWasHidden: the test had not ended 10 s after it began\. )"
       R"(It waited for the dialogue "Prøve" to be closed from \d+\.\d s to \d+\.\d s after it began\. )"
       R"(It last came round FLTK's event loop \d+\.\d s after it began\. The watchdog ends the program\.)"},
      {"Hanging.ALoopSleepsOnPastTheTestsOwnBound",
       R"(Hanging\.ALoopSleepsOnPastTheTestsOwnBound: the test had not ended within its bound of 2 s, waiting )"
       R"(for the loop of the dialogue "Prøve" to return\. )"
       R"(It waited for the dialogue "Prøve" to be closed from \d+\.\d s to \d+\.\d s after it began\. )"
       R"(It last came round FLTK's event loop \d+\.\d s after it began\. The watchdog ends the program\.)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.test);
    Temp_dir const screenshots;
    auto const ended = run_hanging(c.test, screenshots);
    EXPECT_EQ(ended.status, 1) << ended.output << ended.errors;
    EXPECT_TRUE(std::regex_search(ended.errors, std::regex(std::string("\n") + c.said + "\n"))) << ended.errors;
    EXPECT_FALSE(holds(ended.output, "loop returned")) << ended.output;
    EXPECT_FALSE(ended.left_files);
  }
}

}  // namespace
