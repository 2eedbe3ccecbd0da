/*
 * Tests Simple_date from input to output: it is built from text, numbers, std::tm, clock values,
 * files and a Simple_date_time, then written, compared and moved. Most tests walk a table whose
 * rows run through several equivalent routes, so the throwing, nothrow and is_valid routes, or +
 * and - with negated counts, must agree. Refused input shows either as bad_date with a Danish
 * message or, on the nothrow route, as the empty date. Tests that depend on the local zone set TZ
 * through Scoped_env before the date is built. The tests share nothing but the two message
 * constants.
 */
#include "quorix/simple_date.hpp"

#include <ctime>
#include <sstream>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "quorix/simple_date_time.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using Years = Simple_date::Years;
using Months = Simple_date::Months;
using Days = Simple_date::Days;

namespace {
// Used for text of no known form and for dates outside the calendar or outside 1900 to 2099.
constexpr char const* not_valid = "Datoen er ikke valid";
// Kept apart from not_valid: the text has the shape of a date with a month word, but the word is
// no known month.
constexpr char const* unknown_month = "Månedsnavn ikke genkendt";
}  // namespace

// Each row is read by the throwing constructor and by the nothrow one, and both must give the same
// ISO date.
TEST(SimpleDate, ReadsEveryDanishForm)
{
  struct Case {
    char const* text;
    char const* iso;
  };
  // Eight digits are told apart by digits five and six: "20190607" has 06 there, so the year comes
  // first, while "07062019" has 20 and is read day first. In six digits the year comes last:
  // "070699" gives 1999, but "070690" gives 2090.
  constexpr Case cases[] = {
      {"2019-06-07", "2019-06-07"},
      {"20190607", "2019-06-07"},
      {"7/6 2019", "2019-06-07"},
      {"07/06 2019", "2019-06-07"},
      {"7/6 19", "2019-06-07"},
      {"7/6.19", "2019-06-07"},
      {"7 /     06 2019", "2019-06-07"},
      {"7-6-19", "2019-06-07"},
      {"7 6 19", "2019-06-07"},
      {"07.06.2019", "2019-06-07"},
      {"07062019", "2019-06-07"},
      {"070619", "2019-06-07"},
      {"7.6.19", "2019-06-07"},
      {"07jun2019", "2019-06-07"},
      {"07  jun  19", "2019-06-07"},
      {"7 jun 19", "2019-06-07"},
      {"7 jun         2019", "2019-06-07"},
      {"7. juni 2019", "2019-06-07"},
      {"07JuN19", "2019-06-07"},
      {"24. DECEMBER 2019", "2019-12-24"},
      {"7. januar 2019", "2019-01-07"},
      {"7 februar 2019", "2019-02-07"},
      {"07. marts 2019", "2019-03-07"},
      {"07 april 2019", "2019-04-07"},
      {"7. maj 2019", "2019-05-07"},
      {"7 september 2019", "2019-09-07"},
      // The third pair of eight digits tells YYYYMMDD (below 19) from DDMMYYYY.
      {"19000101", "1900-01-01"},
      {"01011900", "1900-01-01"},
      {"31122099", "2099-12-31"},
      // Two-digit years: six digits 91..99 are 1900s, month names always 2000s,
      // separated forms from 13 on.
      {"070699", "1999-06-07"},
      {"070690", "2090-06-07"},
      {"010212", "2012-02-01"},
      {"1feb12", "2012-02-01"},
      {"7 jun 99", "2099-06-07"},
      {"1.2.13", "2013-02-01"},
      // Cleaning: blanks trimmed, control characters dropped.
      {" \t 2019-06-07\t  ", "2019-06-07"},
      {"2019-06\x01-07", "2019-06-07"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Simple_date(c.text).iso(), c.iso);
    // The std::string overload is used here, so the row also covers a second text type.
    EXPECT_EQ(Simple_date(std::string(c.text), Simple_date::nothrow).iso(), c.iso);
  }
}

// Builds the same day from the English abbreviation, the Danish abbreviation and the full Danish
// name. The two abbreviation lists differ only in may/maj and oct/okt.
TEST(SimpleDate, ReadsEveryMonthByEachOfItsNames)
{
  constexpr char const* english[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  constexpr char const* danish[] = {"jan", "feb", "mar", "apr", "maj", "jun",
                                    "jul", "aug", "sep", "okt", "nov", "dec"};
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    // The month number runs from 1 and the arrays from 0. For m = 5 the text is "07may19", which
    // must equal 2019-05-07.
    EXPECT_EQ(Simple_date(std::string("07") + english[m - 1] + "19"), Simple_date(2019, m, 7));
    EXPECT_EQ(Simple_date(std::string("07") + danish[m - 1] + "19"), Simple_date(2019, m, 7));
    // Reading back the date's own long form ties the writer's month names to the reader's, so a
    // name changed on one side only fails here.
    auto const long_form = Simple_date(2019, m, 7).textformat();
    EXPECT_EQ(Simple_date(long_form), Simple_date(2019, m, 7));
  }
}

// Every row must be refused alike by three routes: the throwing constructor with its reason, the
// static is_valid, and the nothrow constructor, which leaves an empty date.
TEST(SimpleDate, RefusesWithTheReason)
{
  struct Case {
    char const* text;
    char const* message;
  };
  // Several rows sit right beside an accepted form: "1.2.12" fails where "1.2.13" is read, and
  // "7/6/19" fails where "7/6 19" is read. "7 sept 2019" has an unknown month word, while "7 sep
  // 2100" has a known one and fails on its year.
  constexpr Case cases[] = {
      {"", not_valid},
      {" \t ", not_valid},
      {"7/6/19", not_valid},
      {"07/06/19", not_valid},
      {"7/6/2019", not_valid},
      {"07/06/2019", not_valid},
      {"29. februar 2019", not_valid},
      {"2019-02-29", not_valid},
      {"1899-12-31", not_valid},
      {"2100-01-01", not_valid},
      {"31122100", not_valid},
      {"1.2.12", not_valid},
      {"1.2.00", not_valid},
      {"32.1.2019", not_valid},
      {"1.13.2019", not_valid},
      {"0.1.2019", not_valid},
      {"2019-6-7", not_valid},
      {"2019-06-07T10:00:00", not_valid},
      {"7 juni 19", not_valid},  // a full name needs a four-digit year
      {"7.jun.2019", not_valid},
      {"7 sept 2019", unknown_month},
      {"7 january 2019", unknown_month},
      {"7 xyz 19", unknown_month},
      {"7 sep 2100", not_valid},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW_MSG(Simple_date{c.text}, Simple_date::bad_date, c.message);
    EXPECT_FALSE(Simple_date::is_valid(c.text));
    Simple_date const quiet(c.text, Simple_date::nothrow);
    EXPECT_TRUE(quiet.empty());
    EXPECT_FALSE(quiet.is_valid());
  }
}

TEST(SimpleDate, ReadsOnlyTheFirst256Characters)
{
  // Cutting comes before trimming: blanks at the front count.
  std::string const padded = std::string(246, ' ') + "2019-06-07";
  // 246 blanks and 10 characters of date make exactly 256, so the whole date survives the cut.
  EXPECT_EQ(Simple_date(padded).iso(), "2019-06-07");
  // One more blank makes 257 characters. The cut takes the final 7, and the remaining "2019-06-0"
  // is no date.
  EXPECT_THROW_MSG(Simple_date(" " + padded), Simple_date::bad_date, not_valid);
}

// The narrow and the char8_t text types must all lead to the same reading, with and without
// nothrow.
TEST(SimpleDate, TakesEveryTextType)
{
  Simple_date const expected(2019, 6, 7);
  EXPECT_EQ(Simple_date(std::string_view("7/6 2019")), expected);
  EXPECT_EQ(Simple_date(std::u8string(u8"7/6 2019")), expected);
  EXPECT_EQ(Simple_date(std::u8string_view(u8"7/6 2019"), Simple_date::nothrow), expected);
  EXPECT_EQ(Simple_date(u8"7/6 2019", Simple_date::nothrow), expected);
  // The month word is a letter of two bytes in UTF-8. With nothrow it must end as an empty date,
  // not as an exception.
  EXPECT_EQ(Simple_date(std::u8string(u8"7. æ 2019"), Simple_date::nothrow), Simple_date());
}

// Covers both ends of the range, the leap year rule and std::tm input.
TEST(SimpleDate, KeepsToTheCalendarAndTheRange)
{
  EXPECT_EQ(Simple_date(1900, 1, 1).iso(), "1900-01-01");
  EXPECT_EQ(Simple_date(2099, 12, 31).iso(), "2099-12-31");
  // 2000 is divisible by 400 and so has a 29 February. 1900 is divisible by 100 but not by 400,
  // which is why 1900-02-29 is among the refused rows.
  EXPECT_EQ(Simple_date(2000, 2, 29).iso(), "2000-02-29");
  EXPECT_EQ(Simple_date(2096, 2, 29).iso(), "2096-02-29");
  struct Case {
    int year, month, day;
  };
  constexpr Case refused[] = {{1899, 12, 31}, {2100, 1, 1}, {1900, 2, 29}, {2019, 2, 29}, {2019, 4, 31},
                              {2019, 0, 1},   {2019, 13, 1}, {2019, 1, 0},  {2019, 1, 32}, {0, 0, 0}};
  for (auto const& c : refused) {
    SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
    EXPECT_THROW_MSG(Simple_date(c.year, c.month, c.day), Simple_date::bad_date, not_valid);
  }
  std::tm broken_down{};
  // std::tm counts years from 1900 and months from 0, so 119 and 5 mean June 2019.
  broken_down.tm_year = 119;
  broken_down.tm_mon = 5;
  broken_down.tm_mday = 7;
  EXPECT_EQ(Simple_date(broken_down), Simple_date(2019, 6, 7));
  // June has 30 days. The date is refused, not carried over to 1 July as mktime would do.
  broken_down.tm_mday = 31;
  EXPECT_THROW_MSG(Simple_date{broken_down}, Simple_date::bad_date, not_valid);
}

// The ISO and bank forms pad day and month to two digits, while the long form writes the day
// without a leading zero. The u8 variants must give the same text as the plain ones.
TEST(SimpleDate, WritesItsThreeForms)
{
  Simple_date const new_year(2020, 1, 1);
  EXPECT_EQ(new_year.iso(), "2020-01-01");
  EXPECT_EQ(new_year.dabank(), "01.01.2020");
  EXPECT_EQ(new_year.textformat(), "1. januar 2020");
  EXPECT_EQ(Simple_date(2020, 12, 24).textformat(), "24. december 2020");
  EXPECT_EQ(new_year.to_string(), new_year.iso());
  EXPECT_EQ(new_year.iso_u8string(), u8"2020-01-01");
  EXPECT_EQ(new_year.to_u8string(), u8"2020-01-01");
  EXPECT_EQ(new_year.dabank_u8string(), u8"01.01.2020");
  EXPECT_EQ(new_year.textformat_u8string(), u8"1. januar 2020");
  std::ostringstream stream;
  // An empty date writes nothing, so the two bars end up side by side.
  stream << new_year << '|' << Simple_date() << '|';
  EXPECT_EQ(stream.str(), "2020-01-01||");
  EXPECT_EQ((composer() << new_year << '|' << Simple_date()).to_string(), "2020-01-01|");

  // Writing an empty date is allowed in each form and gives empty text, so callers need no check
  // before they write.
  Simple_date const none;
  for (auto const& text : {none.iso(), none.to_string(), none.dabank(), none.textformat()}) EXPECT_EQ(text, "");
  for (auto const& text : {none.iso_u8string(), none.dabank_u8string(), none.textformat_u8string()})
    EXPECT_EQ(text, u8"");
}

TEST(SimpleDate, OrdersByYearMonthDayWithTheEmptyDateFirst)
{
  // a and b are 7 June and 6 July: the day alone would order them the other way round, so the
  // month must be compared first. The empty date must sort before 1900-01-01, the earliest real
  // one.
  Simple_date const none, first(1900, 1, 1), a(2019, 6, 7), b(2019, 7, 6), c(2020, 1, 1);
  EXPECT_LT(none, first);
  EXPECT_EQ(none, Simple_date());
  EXPECT_NE(none, first);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LE(a, a);
  EXPECT_GE(c, b);
  EXPECT_GT(c, a);
  EXPECT_FALSE(a < a);
}

// Runs each move through +, - with the negated count, += and -=, and expects the same date from
// all four.
TEST(SimpleDate, MovesByYearsMonthsAndDays)
{
  // Years, Months and Days are separate types, so the table stores a tag and the switch below
  // picks the type.
  enum class Unit { years, months, days };
  struct Case {
    char const* start;
    Unit unit;
    int count;
    char const* expected;
  };
  // Year and month moves keep the day where they can and otherwise fall back to the month's last
  // day: 2019-01-31 plus one month is 2019-02-28. The long day moves cross the whole range: 200
  // years of 365 days and 49 leap days are 73049 days, so the last lies 73048 after the first.
  constexpr Case cases[] = {
      {"2020-06-05", Unit::years, 1, "2021-06-05"},
      {"2016-02-29", Unit::years, 1, "2017-02-28"},
      {"2016-02-29", Unit::years, 4, "2020-02-29"},
      {"2004-02-29", Unit::years, -4, "2000-02-29"},
      {"2020-02-29", Unit::years, -1, "2019-02-28"},
      {"2019-01-31", Unit::months, 1, "2019-02-28"},
      {"2019-03-31", Unit::months, -1, "2019-02-28"},
      {"2020-03-31", Unit::months, -1, "2020-02-29"},
      {"2020-03-31", Unit::months, 1, "2020-04-30"},
      {"2019-11-15", Unit::months, 3, "2020-02-15"},
      {"2019-01-15", Unit::months, -13, "2017-12-15"},
      {"2019-03-01", Unit::days, -1, "2019-02-28"},
      {"2020-03-01", Unit::days, -1, "2020-02-29"},
      {"2020-02-29", Unit::days, 1, "2020-03-01"},
      {"2019-12-31", Unit::days, 1, "2020-01-01"},
      {"2019-06-07", Unit::days, 0, "2019-06-07"},
      {"1900-01-01", Unit::days, 73048, "2099-12-31"},
      {"2000-01-01", Unit::days, -36524, "1900-01-01"},
      {"1900-01-01", Unit::months, 2399, "2099-12-01"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.count << " of unit " << static_cast<int>(c.unit));
    Simple_date const start(c.start);
    Simple_date const expected(c.expected);
    Simple_date forward = start, backward = start;
    switch (c.unit) {
    case Unit::years:
      EXPECT_EQ(start + Years(c.count), expected);
      // Negating the count is fine for these rows, as none holds the lowest int, which has no
      // positive counterpart.
      EXPECT_EQ(start - Years(-c.count), expected);
      // Comparing addresses proves that += returns the object itself and not a copy.
      EXPECT_EQ(&(forward += Years(c.count)), &forward);
      backward -= Years(-c.count);
      break;
    case Unit::months:
      EXPECT_EQ(start + Months(c.count), expected);
      EXPECT_EQ(start - Months(-c.count), expected);
      EXPECT_EQ(&(forward += Months(c.count)), &forward);
      backward -= Months(-c.count);
      break;
    case Unit::days:
      EXPECT_EQ(start + Days(c.count), expected);
      EXPECT_EQ(start - Days(-c.count), expected);
      EXPECT_EQ(&(forward += Days(c.count)), &forward);
      backward -= Days(-c.count);
      break;
    }
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
  }
  EXPECT_EQ(Simple_date("1/3 2019") - Days(1), Simple_date(2019, 2, 28));
  EXPECT_EQ(Simple_date("31/12 2019") + Days(1), Simple_date(2020, 1, 1));
}

// A move that fails must leave the date as it was, so a caller can catch bad_date and go on using
// it.
TEST(SimpleDate, MoveOutOfRangeThrowsAndKeepsTheDate)
{
  using Move = void (*)(Simple_date&);
  struct Case {
    Simple_date start;
    Move move;
  };
  // Lambdas without captures convert to the plain function pointer Move, so one table can hold
  // moves of different units. Negating the lowest int overflows, so subtracting it cannot simply
  // be turned into adding its negative.
  Case const cases[] = {
      {{2099, 4, 1}, [](Simple_date& d) { d += Years(1); }},
      {{1900, 4, 1}, [](Simple_date& d) { d -= Years(1); }},
      {{2099, 12, 13}, [](Simple_date& d) { d += Months(1); }},
      {{1900, 1, 7}, [](Simple_date& d) { d -= Months(1); }},
      {{2099, 12, 31}, [](Simple_date& d) { d += Days(1); }},
      {{1900, 1, 1}, [](Simple_date& d) { d -= Days(1); }},
      // Counts at the ends of int must neither overflow nor loop for long.
      {{2019, 6, 7}, [](Simple_date& d) { d -= Days(std::numeric_limits<int>::min()); }},
      {{2019, 6, 7}, [](Simple_date& d) { d += Days(std::numeric_limits<int>::max()); }},
      {{2019, 6, 7}, [](Simple_date& d) { d -= Months(std::numeric_limits<int>::min()); }},
      {{2019, 6, 7}, [](Simple_date& d) { d += Years(std::numeric_limits<int>::min()); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.start.iso());
    // The move works on a copy, which leaves c.start as the value to compare with afterwards.
    Simple_date date = c.start;
    EXPECT_THROW_MSG(c.move(date), Simple_date::bad_date, not_valid);
    EXPECT_EQ(date, c.start);
  }
  // An empty date has no place in the calendar to move from, so even a count of zero throws.
  Simple_date none;
  EXPECT_THROW(none += Days(0), Simple_date::bad_date);
  EXPECT_THROW(none - Years(0), Simple_date::bad_date);
  EXPECT_THROW(none += Months(1), Simple_date::bad_date);
  EXPECT_TRUE(none.empty());
}

TEST(SimpleDate, ClockValuesAreReadInTheLocalZone)
{
  // 2019-12-31T23:30:00Z: already the new year in Copenhagen, not yet in New York.
  long const t = 1577835000;
  {
    // Winter time is one hour ahead of UTC here, so 23:30 becomes 00:30 on 1 January. New York is
    // five hours behind and still at 18:30 on 31 December.
    test_support::Scoped_env tz("TZ", "Europe/Copenhagen");
    EXPECT_EQ(Simple_date(t), Simple_date(2020, 1, 1));
  }
  {
    test_support::Scoped_env tz("TZ", "America/New_York");
    EXPECT_EQ(Simple_date(t), Simple_date(2019, 12, 31));
  }
}

TEST(SimpleDate, FileDateIsItsLocalModificationDate)
{
  test_support::Temp_dir dir;
  auto const file = dir / "bilag.pdf";
  test_support::write_file(file, "x");
  // 2020-06-30T22:30:00Z
  auto const when = std::chrono::sys_seconds{std::chrono::seconds{1593556200}};
  // The file clock may count from another epoch than the system clock, so the instant is converted
  // before it is set.
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
  {
    // In summer Copenhagen is two hours ahead, making 22:30 UTC 00:30 on 1 July. New York is four
    // hours behind, at 18:30 on 30 June.
    test_support::Scoped_env tz("TZ", "Europe/Copenhagen");
    EXPECT_EQ(Simple_date(file), Simple_date(2020, 7, 1));
  }
  {
    test_support::Scoped_env tz("TZ", "America/New_York");
    EXPECT_EQ(Simple_date(file), Simple_date(2020, 6, 30));
  }
  // A missing file is reported as a filesystem error, not as bad_date.
  EXPECT_THROW(Simple_date(dir / "mangler.pdf"), std::filesystem::filesystem_error);
}

TEST(SimpleDate, TodayIsTheClocksDate)
{
  test_support::Scoped_env tz("TZ", "Pacific/Kiritimati");  // UTC+14: the local and UTC dates differ most of the day
  // The clock is read on both sides of the calls, and either reading may match, so the test also
  // holds when midnight passes in between.
  auto const before = std::time(nullptr);
  auto const local = Simple_date::today();
  auto const utc = Simple_date::today_utc();
  auto const after = std::time(nullptr);
  EXPECT_TRUE(local == Simple_date(before) || local == Simple_date(after));
  // gmtime_r ignores TZ, which gives a UTC date to compare with although the local zone is set
  // fourteen hours ahead.
  std::tm b{};
  ::gmtime_r(&before, &b);
  std::tm a{};
  ::gmtime_r(&after, &a);
  EXPECT_TRUE(utc == Simple_date(b) || utc == Simple_date(a));
}

// The time of day is dropped both when a date is constructed from a date-time and when one is
// assigned to an existing date.
TEST(SimpleDate, TakesTheDatePartOfADateTime)
{
  Simple_date_time const moment(2019, 12, 24, 8, 18, 2);
  EXPECT_EQ(Simple_date(moment), Simple_date(2019, 12, 24));
  Simple_date date;
  date = moment;
  EXPECT_EQ(date, Simple_date(2019, 12, 24));
}
