/*
 * Checks that in a run of recoverable errors only the first reaches the handler and the error log,
 * while the later calls just return.
 */
#include "quorix/recoverable_error.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "tests/support/log_capture.hpp"

using namespace quorix;

namespace {

std::vector<std::string> shown;

void record_shown(std::string_view what) { shown.emplace_back(what); }

}  // namespace

TEST(RecoverableError, OnlyTheFirstOfARunIsLoggedAndShownAndEachReturns)
{
  shown.clear();
  test_support::Log_capture log;
  auto const previous = set_recoverable_error_handler(record_shown);

  recoverable_error("Tabel", "første");
  recoverable_error("anden");
  recoverable_error("sted", "tredje");

  // The handler is put back before the checks, since a failing ASSERT_EQ leaves the test at once
  // and would keep record_shown installed.
  set_recoverable_error_handler(previous);
  EXPECT_EQ(shown, std::vector<std::string>{"Fejl detekteret i Tabel: første"});
  auto const logged = log.at(logging::severity_level::error);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Internal error: Fejl detekteret i Tabel: første"), std::string::npos) << logged[0];
}
