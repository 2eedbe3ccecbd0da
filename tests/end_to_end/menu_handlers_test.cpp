/*
 * Drives the real program's text-size dialogue by keyboard and checks both results: the zoom
 * stored in the settings file and a wider main window. Each arrives some time after the keys, so
 * the test polls for it first and asserts afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The window's width as the X server has it.
int window_width(std::string const& window_id)
{
  auto const geometry = run_program_for_test({"/usr/bin/xdotool", "getwindowgeometry", window_id}).output;
  auto const at = geometry.find("Geometry: ");
  // "Geometry: " is 10 characters long; from "800x600" after it, stoi stops at the x and gives
  // 800.
  return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + 10));
}

// A file that cannot be opened reads as empty text, so polling may begin before the settings
// exist.
std::string text_of(fs::path const& file)
{
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Menu_handlers, TheLargestTextRebuildsTheWindowAndIsStored)
{
  Ravnbok_session session;
  auto const main_window = session.wait_until_ready();
  ASSERT_FALSE(main_window.empty());
  int const width = window_width(main_window);

  session.press_keys(main_window, {"alt+i", "t"});
  auto const dialogue = session.wait_for_window("Ravnbok - Større/mindre tekst");
  ASSERT_TRUE(dialogue) << session.visible_windows();
  session.press_keys(*dialogue, {"alt+e", "alt+g"});

  auto const settings = session.home() / ".ravnbok/indstillinger.csv";
  // Gives up after 100 pauses of 50 ms without a verdict; the expectation below decides.
  for (int i = 0; i < 100 && text_of(settings).find("\"zoom\";\"1,4\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(text_of(settings).find("\"zoom\";\"1,4\""), std::string::npos) << text_of(settings);
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Vælg regnskab")) << session.visible_windows();
  for (int i = 0; i < 100 && window_width(main_window) == width; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_GT(window_width(main_window), width);
  session.screenshot("largest-zoom");

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}

}  // namespace
