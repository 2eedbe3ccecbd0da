#include "tests/support_gui/own_display.hpp"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support_gui/watchdog.hpp"

namespace test_support {
namespace {

bool display_started = false;

}  // namespace

void Own_display::SetUp()
{
  if (display_started || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
  // The server writes its display number once it accepts connections; its
  // complaints go to a file, as a pipe nobody reads would stop it once full.
  // It ends with the test program, however that ends. Without GLX, which no
  // window of ours uses and whose set-up took half of the server's start.
  auto const errors = (std::filesystem::temp_directory_path() / "xvfb-errors.txt").string();
  server_ = std::make_unique<Child_process>(std::vector<std::string>{
      "/bin/sh", "-c",
      "exec /usr/bin/setpriv --pdeathsig KILL /usr/bin/Xvfb -displayfd 1 -screen 0 1280x1024x24 -extension GLX "
      "-nolisten tcp -noreset 2>\"$0\"",
      errors});
  auto const number = server_->read_line(std::chrono::seconds(30));
  ASSERT_TRUE(number && !number->empty()) << "Xvfb did not start: " << read_file(errors);
  ::setenv("DISPLAY", (":" + *number).c_str(), 1);
  keep_for_the_program(server_->pid());
  end_before_the_program(server_->pid());
  display_started = true;
}

void Own_display::TearDown()
{
  if (!server_) return;
  // Ended as a signal asks, so that it takes its lock and socket away.
  ::kill(server_->pid(), SIGTERM);
  (void)server_->wait(std::chrono::seconds(10));
  server_.reset();
}

}  // namespace test_support
