// Linked into every program of window tests: the program runs on a display
// of its own (see own_display.hpp), and in a home folder of its own, inside
// its temporary folder: FLTK reads its options from the home and the file
// choosers start there, so neither the developer's settings nor a file a
// test saves there may meet another test or stay behind. A watchdog bounds
// each of its tests (see watchdog.hpp).
#include <optional>

#include "tests/support/test_support.hpp"
#include "tests/support_gui/own_display.hpp"
#include "tests/support_gui/watchdog.hpp"

namespace {

class Own_home : public ::testing::Environment {
public:
  void SetUp() override
  {
    home_.emplace();
    variable_.emplace("HOME", home_->path().string());
  }
  void TearDown() override
  {
    variable_.reset();
    home_.reset();
  }

private:
  std::optional<test_support::Temp_dir> home_;
  std::optional<test_support::Scoped_env> variable_;
};

auto* const own_display = ::testing::AddGlobalTestEnvironment(new test_support::Own_display);
auto* const own_home = ::testing::AddGlobalTestEnvironment(new Own_home);
auto* const watchdog = [] {
  auto* const listener = new test_support::Watchdog;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}();

}  // namespace
