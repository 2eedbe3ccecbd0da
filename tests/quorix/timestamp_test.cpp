/*
 * Checks the timestamp formatters against fixed moments and then against the running clock. The
 * fixed moments, one in summer and one in winter, go through the UTC forms and, with TZ set for
 * each case, through the local forms. The forms without an argument have no fixed expected text,
 * so their output is held between the texts of a moment before and a moment after the call. That
 * last test relies on the forms that take a moment, which the first two tests pin down.
 */
#include "quorix/timestamp.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace std::chrono;
using test_support::Scoped_env;

namespace {

// 2020-07-01T10:30:00Z (summer) and 2020-01-10T09:30:00Z (winter).
timestamp::time_point const summer = system_clock::from_time_t(1593599400);
timestamp::time_point const winter = system_clock::from_time_t(1578648600);

}  // namespace

// The whole-second form truncates and does not round: winter plus 999 ms still ends in 09:30:00Z.
// A fraction that is present has six digits, so 5 microseconds give .000005.
TEST(Timestamp, UtcFormsDropAZeroFraction)
{
  struct Case {
    timestamp::time_point moment;
    char const* zulu;
    char const* usec;
    char const* condensed;
  };
  Case const cases[] = {
      {summer, "2020-07-01T10:30:00Z", "2020-07-01T10:30:00Z", "20200701T103000Z"},
      {summer + microseconds(123456), "2020-07-01T10:30:00Z", "2020-07-01T10:30:00.123456Z",
       "20200701T103000.123456Z"},
      {summer + microseconds(5), "2020-07-01T10:30:00Z", "2020-07-01T10:30:00.000005Z", "20200701T103000.000005Z"},
      {winter + milliseconds(999), "2020-01-10T09:30:00Z", "2020-01-10T09:30:00.999000Z",
       "20200110T093000.999000Z"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.usec);
    EXPECT_EQ(timestamp::zulu(c.moment), c.zulu);
    EXPECT_EQ(timestamp::zulu_usec(c.moment), c.usec);
    EXPECT_EQ(timestamp::zulu_usec_condensed(c.moment), c.condensed);
  }
}

// St. John's has a half-hour offset, which shows that minutes are carried: 10:30 UTC less 2:30 is
// 08:00 in summer, and 09:30 UTC less 3:30 is 06:00 in winter.
TEST(Timestamp, LocalFormsFollowTheZoneAndSummerTime)
{
  struct Case {
    char const* zone;
    timestamp::time_point moment;
    char const* local;
    char const* condensed;
    char const* pdf;
  };
  Case const cases[] = {
      {"Europe/Copenhagen", summer, "2020-07-01T12:30:00", "20200701T123000", "D:20200701123000+02'00"},
      {"Europe/Copenhagen", winter + microseconds(700000), "2020-01-10T10:30:00", "20200110T103000",
       "D:20200110103000+01'00"},
      {"America/St_Johns", summer, "2020-07-01T08:00:00", "20200701T080000", "D:20200701080000-02'30"},
      {"America/St_Johns", winter, "2020-01-10T06:00:00", "20200110T060000", "D:20200110060000-03'30"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.pdf);
    // The formatters take no zone argument, so TZ must be set before they are called.
    Scoped_env tz("TZ", c.zone);
    EXPECT_EQ(timestamp::local(c.moment), c.local);
    EXPECT_EQ(timestamp::local_condensed(c.moment), c.condensed);
    EXPECT_EQ(timestamp::adobe_pdf(c.moment), c.pdf);
  }
}

// The clock readings must give the same texts as the forms above for a
// moment taken just before or after them.
TEST(Timestamp, ClockReadingsLieBetweenTwoMomentsAroundThem)
{
  for (char const* zone : {"Europe/Copenhagen", "America/St_Johns"}) {
    SCOPED_TRACE(zone);
    Scoped_env tz("TZ", zone);
    // The whole-second stamps read a coarse clock that may lag the precise
    // one by a tick, so the lower bound allows for it.
    auto const before = system_clock::now() - std::chrono::milliseconds(50);
    std::string const zulu = timestamp::zulu(), usec = timestamp::zulu_usec(), local = timestamp::local(),
                      local_condensed = timestamp::local_condensed(), pdf = timestamp::adobe_pdf();
    std::u8string const u8_local = timestamp::u8::local();
    auto const after = system_clock::now();

    // Comparing as text works because the fields have fixed width and run from year down to
    // second, so text order is time order.
    auto const between = [](std::string const& text, std::string const& low, std::string const& high) {
      EXPECT_LE(low, text);
      EXPECT_LE(text, high);
    };
    between(zulu, timestamp::zulu(before), timestamp::zulu(after));
    between(local, timestamp::local(before), timestamp::local(after));
    between(std::string(u8_local.begin(), u8_local.end()), timestamp::local(before), timestamp::local(after));
    between(local_condensed, timestamp::local_condensed(before), timestamp::local_condensed(after));
    between(pdf, timestamp::adobe_pdf(before), timestamp::adobe_pdf(after));
    EXPECT_EQ(local_condensed.size(), 15u);
    // The microsecond stamp: seconds as the whole-second stamp, then an
    // optional six-digit fraction.
    EXPECT_TRUE(std::regex_match(usec, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z)"))) << usec;
    // The fraction is cut off before comparing, since '.' sorts before 'Z': 10:30:00.5 would
    // otherwise fall below a lower bound of 10:30:00Z.
    between(usec.substr(0, 19) + "Z", timestamp::zulu(before), timestamp::zulu(after));
    EXPECT_TRUE(std::regex_match(timestamp::zulu_usec_condensed(), std::regex(R"(\d{8}T\d{6}(\.\d{6})?Z)")));
  }
}
