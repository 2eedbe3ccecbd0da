// A virtual X display of the test program's own. Every program of window
// tests runs on one (own_display_everywhere.cpp): on a display that tests
// running beside them shared, one test's window took another's keyboard
// focus as it opened a menu or asked for the keys, its copy took the
// clipboard another test was pasting from, and a key it left held down
// repeated into the windows of all the tests after it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/child_process.hpp"

namespace test_support {

// Register once per test program (a second registration does nothing);
// DISPLAY names the new display before any test opens it, and the children
// of the tests inherit it. A death test's child, started afresh, draws on
// its parent's display.
class Own_display : public ::testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;

private:
  std::unique_ptr<Child_process> server_;
};

}  // namespace test_support
