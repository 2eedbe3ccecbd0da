// A virtual X display of the test program's own, for tests of what other
// programs see: the clipboard read with xclip, keys typed with xdotool into
// the focused window. On the display that every test shares, a test running
// beside them could take the clipboard or the focus.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.hpp"

namespace test_support {

// Register once per test program; DISPLAY names the new display before any
// test opens it, and the children of the tests inherit it.
class Own_display : public ::testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;

private:
  std::unique_ptr<Child_process> server_;
};

}  // namespace test_support
