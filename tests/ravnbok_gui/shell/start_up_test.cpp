#include "ravnbok_gui/shell/start_up.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

// The self-test's failure reaches the start-up on the GUI thread, which
// ends the start in the internal-error report.
TEST(BackgroundWork, FinishRethrowsWhatTheWorkThrew)
{
  Background_work work([] { throw std::runtime_error("Fejl ved intern test - POST: 1 tests failed"); });
  EXPECT_THROW_MSG(work.finish(), std::runtime_error, "Fejl ved intern test - POST: 1 tests failed");
}

// An error of the start before the self-test is judged leaves the work
// unfinished: it must still end before what it uses goes.
TEST(BackgroundWork, UnfinishedWorkEndsBeforeItsOwnerGoes)
{
  std::atomic<bool> ended = false;
  {
    Background_work const work([&ended] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ended = true;
    });
  }
  EXPECT_TRUE(ended);
}

}  // namespace
