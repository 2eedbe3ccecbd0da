// Window tests that hang, for watchdog_test.cpp, which runs each as a
// program of its own: the watchdog ends every one of them, here after
// three seconds, and ends the program after ten.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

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

TEST(Hanging_outside, TheEventLoop)
{
  test_support::write_file(std::filesystem::temp_directory_path() / "efterladt.txt", "x");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace
