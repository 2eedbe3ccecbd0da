// Linked into every program of window tests: the program runs on a display
// of its own (see own_display.hpp).
#include "tests/support_gui/own_display.hpp"

namespace {

auto* const own_display = ::testing::AddGlobalTestEnvironment(new test_support::Own_display);

}  // namespace
