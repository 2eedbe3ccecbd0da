#include "quorix/recoverable_error.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"

using namespace quorix;

namespace {

std::vector<std::string> shown;
std::vector<std::string> logged;

void record_shown(std::string_view what) { shown.emplace_back(what); }
void record_logged(std::string const& line, logging::severity_level level)
{
  if (level == logging::severity_level::error) logged.push_back(line);
}

}  // namespace

TEST(RecoverableError, OnlyTheFirstOfARunIsLoggedAndShownAndEachReturns)
{
  shown.clear();
  logged.clear();
  auto const previous = set_recoverable_error_handler(record_shown);
  logging::logging_control::control.add_log_function(record_logged);

  recoverable_error("Tabel", "første");
  recoverable_error("anden");
  recoverable_error("sted", "tredje");

  logging::logging_control::control.remove_log_function(record_logged);
  set_recoverable_error_handler(previous);
  EXPECT_EQ(shown, std::vector<std::string>{"Fejl detekteret i Tabel: første"});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Internal error: Fejl detekteret i Tabel: første"), std::string::npos) << logged[0];
}
