/*
 * Tests Simple_date_time, a Simple_date with a time of day to the second. Text, numbers, std::tm,
 * clock values and files go in, and the ISO form, the comparison operators and the moved or
 * converted values are checked. Errors are the date's own: the same bad_date type and message, or
 * an empty value with nothrow. Conversions between local time and UTC read the zone from TZ, so
 * those tests set it first through Scoped_env.
 */
#include "quorix/simple_date_time.hpp"

#include <chrono>
#include <ctime>
#include <sstream>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using Years = Simple_date::Years;
using Months = Simple_date::Months;
using Days = Simple_date::Days;

namespace {
// A time of day out of bounds is reported with the same text as a bad date.
constexpr char const* not_valid = "Datoen er ikke valid";
}  // namespace

// Writes one moment in its ISO form and reads it back through the narrow and char8_t text types.
TEST(SimpleDateTime, WritesAndReadsItsIsoForm)
{
  Simple_date_time const moment(2019, 12, 24, 8, 18, 2);
  EXPECT_EQ(moment.iso(), "2019-12-24T08:18:02");
  EXPECT_EQ(moment.to_string(), "2019-12-24T08:18:02");
  EXPECT_EQ(moment.iso_u8string(), u8"2019-12-24T08:18:02");
  EXPECT_EQ(moment.to_u8string(), u8"2019-12-24T08:18:02");
  EXPECT_EQ(Simple_date_time("2019-12-24T08:18:02"), moment);
  // Blanks and tabs around the text are trimmed before it is read.
  EXPECT_EQ(Simple_date_time(std::string_view(" \t2019-12-24T08:18:02 ")), moment);
  EXPECT_EQ(Simple_date_time(std::u8string(u8"2019-12-24T08:18:02")), moment);
  EXPECT_EQ(Simple_date_time(std::u8string_view(u8"2019-12-24T08:18:02"), Simple_date::nothrow), moment);
  EXPECT_EQ(moment.get_date(), Simple_date(2019, 12, 24));
  EXPECT_EQ(moment.hour(), 8);
  EXPECT_EQ(moment.min(), 18);
  EXPECT_EQ(moment.minute(), 18);
  EXPECT_EQ(moment.sec(), 2);
  EXPECT_EQ(moment.second(), 2);

  std::ostringstream stream;
  // An empty value writes nothing, so the bars stand side by side.
  stream << moment << '|' << Simple_date_time() << '|';
  EXPECT_EQ(stream.str(), "2019-12-24T08:18:02||");
  EXPECT_EQ((composer() << moment << '|' << Simple_date_time()).to_string(), "2019-12-24T08:18:02|");
  EXPECT_EQ(Simple_date_time().iso(), "");
  EXPECT_TRUE(Simple_date_time().empty());
}

// Unlike Simple_date, which reads many forms, this type reads one fixed shape, and a date without
// a time is refused too.
TEST(SimpleDateTime, RefusesAnyOtherText)
{
  // Some rows have the right length and fail on a single character: a lower-case t, a letter among
  // the digits, or a minus sign in place of the year's first digit.
  constexpr char const* refused[] = {
      "",
      "2019-12-24T25:03:62",
      "2019-12-24T24:00:00",
      "2019-12-24T23:60:00",
      "2019-12-24T23:59:60",
      "2019-02-29T10:00:00",
      "2100-01-01T00:00:00",
      "2019-12-24T08:18:02Z",
      "2019-12-24 08:18:02",
      "2019-12-24T08:18:02.5",
      "2019-12-24t08:18:02",
      "2019-12-24T8:18:02",
      "2019-12-24",
      "2019-12-24T08:1a:02",
      "2019/12/24T08:18:02",
      "-019-12-24T08:18:02",
  };
  for (auto text : refused) {
    SCOPED_TRACE(text);
    // The braces keep this an expression. Written with parentheses as a statement of its own, it
    // would declare a variable named text.
    EXPECT_THROW_MSG(Simple_date_time{text}, Simple_date::bad_date, not_valid);
    Simple_date_time const quiet(std::string(text), Simple_date_time::nothrow);
    EXPECT_FALSE(quiet.is_valid());
    EXPECT_EQ(quiet, Simple_date_time());
  }
}

TEST(SimpleDateTime, KeepsTheTimeOfDayInBounds)
{
  struct Case {
    int hour, minute, second;
  };
  // 24, 60 and 60 are the first values too high for hour, minute and second, and -1 is the first
  // too low.
  constexpr Case refused[] = {{25, 3, 62}, {24, 0, 0}, {25, 17, 17}, {17, 60, 17}, {17, 17, 60}, {-1, 0, 0}};
  for (auto const& c : refused) {
    SCOPED_TRACE(testing::Message() << c.hour << ':' << c.minute << ':' << c.second);
    // 1 April 1900 is a valid date, so only the time of day can cause the refusal.
    EXPECT_THROW_MSG(Simple_date_time(1900, 4, 1, c.hour, c.minute, c.second), Simple_date::bad_date, not_valid);
  }
  EXPECT_THROW_MSG(Simple_date_time(2019, 2, 29, 0, 0, 0), Simple_date::bad_date, not_valid);
  EXPECT_EQ(Simple_date_time(2099, 12, 31, 23, 59, 59).iso(), "2099-12-31T23:59:59");

  std::tm b{};
  // Years count from 1900 and months from 0, so 120 and 6 mean July 2020.
  b.tm_year = 120;
  b.tm_mon = 6;
  b.tm_mday = 1;
  b.tm_hour = 23;
  b.tm_min = 59;
  b.tm_sec = 59;
  EXPECT_EQ(Simple_date_time(b).iso(), "2020-07-01T23:59:59");
  b.tm_sec = 60;  // no leap second
  EXPECT_THROW_MSG(Simple_date_time{b}, Simple_date::bad_date, not_valid);
}

TEST(SimpleDateTime, OrdersByDateThenTime)
{
  // c has the smallest time of day but the latest date, so it comes last only if the date is
  // compared first.
  Simple_date_time const a(2019, 12, 24, 8, 18, 2), b(2019, 12, 24, 8, 18, 3), c(2019, 12, 25, 0, 0, 0);
  EXPECT_LT(Simple_date_time(), a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_GT(c, a);
  EXPECT_FALSE(a < a);
  EXPECT_EQ(a, Simple_date_time("2019-12-24T08:18:02"));
}

// Moves follow the date's rules, including the fall back to the month's last day, and carry
// 12:13:14 along unchanged.
TEST(SimpleDateTime, MovesTheDateAndKeepsTheTime)
{
  Simple_date_time const leap(2020, 2, 29, 12, 13, 14);
  EXPECT_EQ(leap + Years(1), Simple_date_time(2021, 2, 28, 12, 13, 14));
  EXPECT_EQ(Simple_date_time(1996, 2, 29, 12, 13, 14) + Years(4), Simple_date_time(2000, 2, 29, 12, 13, 14));
  EXPECT_EQ(Simple_date_time(2020, 3, 31, 12, 13, 14) + Months(1), Simple_date_time(2020, 4, 30, 12, 13, 14));
  EXPECT_EQ(Simple_date_time(2020, 3, 31, 12, 13, 14) - Months(1), leap);
  EXPECT_EQ(leap + Days(1), Simple_date_time(2020, 3, 1, 12, 13, 14));
  EXPECT_EQ(Simple_date_time(2020, 3, 1, 12, 13, 14) - Days(1), leap);
  EXPECT_EQ(Simple_date_time(2004, 2, 29, 12, 13, 14) - Years(4), Simple_date_time(2000, 2, 29, 12, 13, 14));
  Simple_date_time moved = leap;
  EXPECT_EQ(&(moved += Days(-1)), &moved);
  // The day move gave 28 February, and one month forward from there is 28 March: the day kept is
  // the current one, not the 29th it started from.
  moved -= Months(-1);
  EXPECT_EQ(moved, Simple_date_time(2020, 3, 28, 12, 13, 14));

  using Move = void (*)(Simple_date_time&);
  struct Case {
    Simple_date_time start;
    Move move;
  };
  // Each start lies one step inside the range, so a single unit leaves it. The time of day does
  // not widen the limits.
  Case const out_of_range[] = {
      {{2099, 4, 1, 12, 13, 14}, [](Simple_date_time& t) { t += Years(1); }},
      {{1900, 4, 1, 12, 13, 14}, [](Simple_date_time& t) { t -= Years(1); }},
      {{2099, 12, 13, 12, 13, 14}, [](Simple_date_time& t) { t += Months(1); }},
      {{1900, 1, 7, 12, 13, 14}, [](Simple_date_time& t) { t -= Months(1); }},
      {{2099, 12, 31, 12, 13, 14}, [](Simple_date_time& t) { t += Days(1); }},
      {{1900, 1, 1, 12, 13, 14}, [](Simple_date_time& t) { t -= Days(1); }},
  };
  for (auto const& c : out_of_range) {
    SCOPED_TRACE(c.start.iso());
    Simple_date_time t = c.start;
    EXPECT_THROW_MSG(c.move(t), Simple_date::bad_date, not_valid);
    // A refused move changes neither date nor time.
    EXPECT_EQ(t, c.start);
  }
}

TEST(SimpleDateTime, ConvertsBetweenLocalTimeAndUtc)
{
  struct Case {
    char const* zone;
    char const* local;
    char const* utc;
  };
  // The offset depends on the date: Copenhagen is two hours ahead in July and one in January, New
  // York four and five behind. 20:00 on 31 December in New York is therefore 01:00 UTC in the next
  // year.
  constexpr Case cases[] = {
      {"Europe/Copenhagen", "2020-07-01T00:30:00", "2020-06-30T22:30:00"},
      {"Europe/Copenhagen", "2020-01-10T10:30:00", "2020-01-10T09:30:00"},
      {"Europe/Copenhagen", "2020-12-31T23:59:59", "2020-12-31T22:59:59"},
      {"America/New_York", "2020-07-01T00:30:00", "2020-07-01T04:30:00"},
      {"America/New_York", "2020-01-10T10:30:00", "2020-01-10T15:30:00"},
      {"America/New_York", "2020-12-31T20:00:00", "2021-01-01T01:00:00"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.local);
    // The zone must be in place before either conversion runs, and it is set anew for each row.
    test_support::Scoped_env tz("TZ", c.zone);
    EXPECT_EQ(local_to_utc(Simple_date_time(c.local)).iso(), c.utc);
    EXPECT_EQ(utc_to_local(Simple_date_time(c.utc)).iso(), c.local);
  }
}

// The precondition ends the process instead of throwing, so each call runs in a child process of
// the test framework. The suite's name ends in DeathTest so that googletest runs it before the
// other suites.
TEST(SimpleDateTimeDeathTest, ConversionBefore1970IsAProgrammingError)
{
  Simple_date_time const t(1969, 12, 31, 23, 0, 0);
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(local_to_utc(t), testing::ExitedWithCode(1), "local_to_utc: indgangsbetingelse ikke opfyldt:\nt.year\\(\\) >= 1970");
  EXPECT_EXIT(utc_to_local(t), testing::ExitedWithCode(1), "utc_to_local: indgangsbetingelse ikke opfyldt:\nt.year\\(\\) >= 1970");
}

TEST(SimpleDateTime, ClockValuesAndFilesAreReadInTheLocalZone)
{
  long const t = 1593556200;  // 2020-06-30T22:30:00Z
  test_support::Temp_dir dir;
  auto const file = dir / "foto.jpg";
  test_support::write_file(file, "x");
  // The file is given the same instant as t, so both constructors must agree in each zone.
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{t}}));
  {
    test_support::Scoped_env tz("TZ", "Europe/Copenhagen");
    EXPECT_EQ(Simple_date_time(t).iso(), "2020-07-01T00:30:00");
    EXPECT_EQ(Simple_date_time(file).iso(), "2020-07-01T00:30:00");
  }
  {
    test_support::Scoped_env tz("TZ", "America/New_York");
    EXPECT_EQ(Simple_date_time(t).iso(), "2020-06-30T18:30:00");
    EXPECT_EQ(Simple_date_time(file).iso(), "2020-06-30T18:30:00");
  }
  EXPECT_THROW(Simple_date_time(dir / "mangler.jpg"), std::filesystem::filesystem_error);
}

TEST(SimpleDateTime, NowAndUtcAreOneZoneOffsetApart)
{
  // A zone without summer time: no hour of the year is ambiguous.
  test_support::Scoped_env tz("TZ", "Asia/Tokyo");
  // now() is taken between two UTC readings, so once converted it must lie between them. The
  // limits are inclusive because all three may fall within the same second.
  auto const utc_before = Simple_date_time::utc();
  auto const now = Simple_date_time::now();
  auto const utc_after = Simple_date_time::utc();
  EXPECT_GT(now.year(), 2020);
  auto const now_in_utc = local_to_utc(now);
  EXPECT_TRUE(utc_before <= now_in_utc && now_in_utc <= utc_after)
      << utc_before << " " << now_in_utc << " " << utc_after;
}
