/*
 * Runs groups of the program's built-in self-test under gtest, where a group fails its test when
 * it adds to the process-wide failure list. Groups that write files use a fixture that makes the
 * process's temporary folder first. The last two tests run the self-test as a whole, once
 * expecting its success line in the log and once expecting it to throw after a planted failure.
 */
#include "selftest/testalot.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "selftest/test_utils.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::Scoped_env;

namespace {

// The failure list belongs to the process and is never cleared: a group is
// judged by what it added.
void expect_group_passes(void (*group)())
{
  // Entries before this index come from earlier tests; the loop below lists only newer ones, so
  // the test's message names the checks that failed.
  auto const before = test_utils::failures.size();
  group();
  std::string listing;
  for (auto i = before; i < test_utils::failures.size(); ++i) listing += test_utils::failures[i] + "\n";
  EXPECT_TRUE(listing.empty()) << listing;
}

// The folder the start-up makes before the self-test runs.
class Testalot_with_tempdir : public testing::Test {
protected:
  Process_tempdir tempdir_{u8"ravnbok-temp-"};
};

}  // namespace

TEST(Testalot, Date) { expect_group_passes(testalot::testalot_date); }

// The conversion checks pin Danish time, yet the program starts in any zone,
// and the zone it runs in is the same afterwards.
TEST(Testalot, DatePassesInAnyTimeZoneAndLeavesTheZoneAsItWas)
{
  // An empty optional stands for TZ not being set at all, which differs from an empty value.
  for (std::optional<std::string> zone : {std::optional<std::string>(), std::optional<std::string>("America/New_York")}) {
    SCOPED_TRACE(zone.value_or("(unset)"));
    Scoped_env const tz("TZ", zone);
    expect_group_passes(testalot::testalot_date);
    char const* after = std::getenv("TZ");
    // getenv gives null for an unset variable, and a string must not be built from null.
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, zone);
    if (zone) {
      // New York is five hours behind UTC in January, so 10:30 becomes 15:30. This shows that the
      // conversion itself follows the old zone again, not just that the variable reads the same.
      EXPECT_EQ(local_to_utc(Simple_date_time(2020, 1, 10, 10, 30, 0)), Simple_date_time(2020, 1, 10, 15, 30, 0));
    }
  }
}

TEST(Testalot, Utf) { expect_group_passes(testalot::testalot_utf); }

TEST(Testalot, Sanitize) { expect_group_passes(testalot::testalot_sanitize); }

TEST(Testalot, DanishLocale) { expect_group_passes(testalot::testalot_danish_locale); }

TEST_F(Testalot_with_tempdir, SentinelLeavesNothingBehind)
{
  expect_group_passes(testalot::testalot_sentinel);
  EXPECT_TRUE(std::filesystem::is_empty(Process_tempdir::get()));
}

// Without it the groups would write their lock files and books into the
// current folder.
TEST(Testalot, GroupsThatWriteNeedTheProcessTemporaryFolder)
{
  void (*const groups[])() = {testalot::testalot_sentinel, [] { testalot::testalot_journal(u8"ravnbok"); },
                              [] { testalot::testalot_book(u8"ravnbok"); }};
  // Each group runs in a child process, so its exit with status 1 does not end the test run. The
  // pattern is matched against the child's standard error.
  for (auto* group : groups)
    EXPECT_EXIT(group(), testing::ExitedWithCode(1), "is_directory\\(Process_tempdir::get\\(\\)\\)");
}

TEST(Testalot, Md5) { expect_group_passes(testalot::testalot_md5); }

TEST(Testalot, Money) { expect_group_passes(testalot::testalot_money); }

TEST(Testalot, Numbers) { expect_group_passes(testalot::testalot_numbers); }

TEST(Testalot, Csv) { expect_group_passes(testalot::testalot_csv); }

TEST(Testalot, Customer) { expect_group_passes(testalot::testalot_customer); }

TEST(Testalot, Layout) { expect_group_passes(testalot::testalot_layout); }

TEST_F(Testalot_with_tempdir, Journal) { expect_group_passes([] { testalot::testalot_journal(u8"ravnbok"); }); }

TEST_F(Testalot_with_tempdir, Book) { expect_group_passes([] { testalot::testalot_book(u8"ravnbok"); }); }

TEST_F(Testalot_with_tempdir, PowerOnSelfTestPassesAndSaysSo)
{
  // The self-test judges the whole list, so failures left by other tests would make it throw here.
  if (!test_utils::failures.empty()) GTEST_SKIP() << "an earlier test in this process left failures";
  test_support::Log_capture log;
  EXPECT_NO_THROW(testalot::power_on_self_test(u8"ravnbok"));
  auto const& logged = log.lines();
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().text.find("POST: all tests passed!"), std::string::npos) << logged.back().text;
}

TEST_F(Testalot_with_tempdir, PowerOnSelfTestRefusesAfterOneFailedCheck)
{
  test_utils::failed("planted", "lhs is \"1\", expected \"0\"");
  try {
    testalot::power_on_self_test(u8"ravnbok");
    ADD_FAILURE() << "no exception";
  } catch (std::runtime_error const& e) {
    // The count covers the whole list, not just the planted entry: with three earlier failures and
    // no new ones it says 4.
    EXPECT_EQ(std::string(e.what()), "Fejl ved intern test - kontakt venligst support@ravnbok.dk, tak.: POST: " +
                                         std::to_string(test_utils::failures.size()) + " tests failed");
  }
}
