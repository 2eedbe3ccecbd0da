#include "tests/support_gui/own_display.hpp"

#include <cstdlib>

namespace test_support {

void Own_display::SetUp()
{
  // The server writes its display number once it accepts connections.
  server_ = std::make_unique<Child_process>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
  auto const number = server_->read_line(std::chrono::seconds(20));
  ASSERT_TRUE(number && !number->empty()) << server_->error_output();
  ::setenv("DISPLAY", (":" + *number).c_str(), 1);
}

void Own_display::TearDown() { server_.reset(); }

}  // namespace test_support
