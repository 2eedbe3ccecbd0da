// Window tests that hang, for watchdog_test.cpp, which runs each as a
// program of its own: the watchdog ends every one of them, here after
// three seconds, or ends the program after ten.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/dialogue_window.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"
#include "tests/support_gui/watchdog.hpp"

namespace {

auto* const watchdog = [] {
  auto* const listener = new test_support::Watchdog(std::chrono::seconds(3), std::chrono::seconds(10));
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}();

void say(char const* text)
{
  std::puts(text);
  std::fflush(stdout);
}

using Hanging = test_support::Gui_test;

// The second list opens after the watchdog closed the first.
TEST_F(Hanging, ListsNobodyAnswers)
{
  auto& window = make_window<Fl_Window>(300, 100, "Vælg");
  auto* const choice = new Fl_Choice(100, 10, 150, 25, "Valg");
  choice->add("Et|To|Tre");
  window.end();
  show(window);
  choice->handle(FL_PUSH);
  say("first list closed");
  choice->handle(FL_PUSH);
  say("second list closed");
}

TEST_F(Hanging, ADialogueNobodyCloses)
{
  quorix::run_dialogue<quorix::Dialogue_window>(u8"Gem bilag", false, -1.0);
  say("dialogue closed");
}

// The watchdog stands down when the first dialogue closes itself, and
// watches the second from the moment it is seen.
TEST_F(Hanging, ADialogueNobodyClosesAfterOneThatClosedItself)
{
  quorix::run_dialogue<quorix::Dialogue_window>(u8"Første", false, 2.0);
  say("first dialogue closed");
  quorix::run_dialogue<quorix::Dialogue_window>(u8"Anden", false, -1.0);
  say("second dialogue closed");
}

// A dialogue hidden from a time-out that also drains the X events takes its
// keep-alive tick along, and a loop that waits without a bound then sleeps
// with nothing to wake it.
void sleep_on_after_the_dialogue_was_hidden()
{
  quorix::Dialogue_window dialogue(u8"Prøve", false, -1.0);
  dialogue.end();
  Fl::add_timeout(
      0.3,
      [](void* shown) {
        static_cast<Fl_Window*>(shown)->hide();
        Hanging::pump();
      },
      &dialogue);
  dialogue.show();
  while (dialogue.shown()) Fl::wait();
  say("loop returned");
}

// The watchdog watched the dialogue but wakes no loop it does not rescue:
// this one sleeps until the last resort ends the program.
TEST_F(Hanging, ALoopSleepsOnAfterItsDialogueWasHidden) { sleep_on_after_the_dialogue_was_hidden(); }

// A bound of the test's own ends it sooner, and wakes nothing either.
TEST_F(Hanging, ALoopSleepsOnPastTheTestsOwnBound)
{
  test_support::bound_the_test(std::chrono::seconds(2), "the loop of the dialogue \"Prøve\" to return");
  sleep_on_after_the_dialogue_was_hidden();
}

TEST(Hanging_outside, TheEventLoop)
{
  test_support::write_file(std::filesystem::temp_directory_path() / "efterladt.txt", "x");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace
