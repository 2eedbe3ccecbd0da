/*
 * Checks Simple_date and Simple_date_time: which texts they read, which values they refuse, how
 * they add and subtract years, months and days, and how local time and UTC convert. The groups of
 * checks share no state and could run in another order. Results are compared either as values or
 * through their ISO text, and refusals are expected as Simple_date::bad_date. The time zone is
 * changed only around the conversion checks and is put back afterwards.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "quorix/simple_date.hpp"
#include "quorix/simple_date_time.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using Years = Simple_date::Years;
using Months = Simple_date::Months;
using Days = Simple_date::Days;

// The conversion checks are about Danish time, and the program must start in
// any time zone: the zone is Danish while they run. The self-test runs before
// any other thread exists, so changing the environment is safe.
class Danish_time_zone {
public:
  Danish_time_zone()
  {
    // Copied into a string, because setenv may make the pointer from getenv invalid. The tzset
    // call that follows makes the C library take up the new zone.
    if (char const* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", "Europe/Copenhagen", 1);
    ::tzset();
  }
  // A variable that was not set before is removed again, not set to an empty text, since the C
  // library treats the two differently. tzset must come last, or the Danish rules would stay in
  // use.
  ~Danish_time_zone()
  {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // A copy would put the old zone back a second time, possibly while another object still needs
  // the Danish one.
  Danish_time_zone(Danish_time_zone const&) = delete;
  Danish_time_zone& operator=(Danish_time_zone const&) = delete;

private:
  // Holds no value when TZ was not set on entry.
  std::optional<std::string> old_;
};

void iso(std::string_view label, Simple_date const& date, std::string const& expected)
{
  test_utils::verify(label, date.iso(), expected);
}

void iso(std::string_view label, Simple_date_time const& moment, std::string const& expected)
{
  test_utils::verify(label, moment.iso(), expected);
}

Simple_date text_date(std::string const& text) { return Simple_date(text); }

// Also used for date-times, so both types must report a bad value as Simple_date::bad_date or a
// type derived from it.
template <typename Build>
void throws(std::string_view label, Build const& build)
{
  test_utils::verify_throws<Simple_date::bad_date>(label, build);
}

// The time of day of every date-time arithmetic row.
Simple_date_time at_noon(int year, int month, int day) { return Simple_date_time(year, month, day, 12, 13, 14); }

void reading_and_building()
{
  test_utils::verify("date ctor 01", text_date("20190607"), Simple_date(2019, 6, 7));
  // The day comes before the month: 7/6 is 7 June, not 6 July.
  iso("date ctor 02", text_date("7/6 2019"), "2019-06-07");
  iso("date ctor 03", text_date("07/06 2019"), "2019-06-07");
  iso("date ctor 04", text_date("7/6 19"), "2019-06-07");
  iso("date ctor 05", text_date("7/6.19"), "2019-06-07");
  iso("date ctor 06", text_date("7 /     06 2019"), "2019-06-07");
  iso("date ctor 07", text_date("7-6-19"), "2019-06-07");
  iso("date ctor 08", text_date("07.06.2019"), "2019-06-07");
  // Eight bare digits are read day first here but year first in ctor 01, where the text is
  // 20190607. Both give 7 June 2019, so the reader has to tell the two orders apart.
  iso("date ctor 09", text_date("07062019"), "2019-06-07");
  iso("date ctor 10", text_date("070619"), "2019-06-07");
  iso("date ctor 11", text_date("7.6.19"), "2019-06-07");
  iso("date ctor 12", text_date("070699"), "1999-06-07");
  // Two-digit years fall in two centuries: 19 gives 2019, but 99 gives 1999.
  iso("date ctor 13", text_date("1/3 2019") - Days(1), "2019-02-28");
  // 2019 is not a leap year, so the day before 1 March is the 28th.
  iso("date ctor 14", text_date("31/12 2019") + Days(1), "2020-01-01");

  struct Row {
    char const* label;
    char const* text;
    char const* expected;
  };
  // Short month names are accepted in English and Danish, as may and maj or oct and okt, in any
  // mix of capitals tried here. Extra spaces and a full stop after the day make no difference, and
  // the year may have two or four digits.
  static constexpr Row month_names[] = {
      {"date ctor 15", "07jan19", "2019-01-07"},
      {"date ctor 16", "07feb19", "2019-02-07"},
      {"date ctor 17", "07mar19", "2019-03-07"},
      {"date ctor 18", "07apr19", "2019-04-07"},
      {"date ctor 19", "07may19", "2019-05-07"},
      {"date ctor 20", "07maj19", "2019-05-07"},
      {"date ctor 21", "07jun19", "2019-06-07"},
      {"date ctor 22", "07jul19", "2019-07-07"},
      {"date ctor 23", "07aug19", "2019-08-07"},
      {"date ctor 24", "07sep19", "2019-09-07"},
      {"date ctor 25", "07oct19", "2019-10-07"},
      {"date ctor 26", "07okt19", "2019-10-07"},
      {"date ctor 27", "07nov19", "2019-11-07"},
      {"date ctor 28", "07dec19", "2019-12-07"},
      {"date ctor 29", "07JuN19", "2019-06-07"},
      {"date ctor 30", "07jun2019", "2019-06-07"},
      {"date ctor 31", "07  jun  19", "2019-06-07"},
      {"date ctor 32", "7 jun 19", "2019-06-07"},
      {"date ctor 33", "7 jun         2019", "2019-06-07"},
      {"date ctor 34", "7. januar 2019", "2019-01-07"},
      {"date ctor 35", "7 februar 2019", "2019-02-07"},
      {"date ctor 36", "07. marts 2019", "2019-03-07"},
      {"date ctor 37", "07 april 2019", "2019-04-07"},
      {"date ctor 38", "7. maj 2019", "2019-05-07"},
      {"date ctor 39", "7. juni 2019", "2019-06-07"},
      {"date ctor 40", "7. juli 2019", "2019-07-07"},
      {"date ctor 41", "7. august 2019", "2019-08-07"},
      {"date ctor 42", "7. september 2019", "2019-09-07"},
      {"date ctor 43", "7. oktober 2019", "2019-10-07"},
      {"date ctor 44", "7. november 2019", "2019-11-07"},
      {"date ctor 45", "7. december 2019", "2019-12-07"},
      {"date ctor 46", "24. DECEMBER 2019", "2019-12-24"},
  };
  for (auto const& row : month_names) iso(row.label, text_date(row.text), row.expected);

  // The first and last dates supported. Their neighbours, 31 December 1899 and 1 January 2100, are
  // refused in comparing_and_refusing.
  iso("date ctor 47", Simple_date(1900, 1, 1), "1900-01-01");
  iso("date ctor 48", Simple_date(2099, 12, 31), "2099-12-31");
  // The time of day is dropped, not rounded: one second before midnight still gives the 24th.
  iso("date ctor 49", Simple_date(Simple_date_time(2019, 12, 24, 23, 59, 59)), "2019-12-24");
}

void comparing_and_refusing()
{
  // The days must compare as numbers; as plain text, 16 would come before 4.
  test_utils::verify("date comp 01", Simple_date(2024, 4, 4) < Simple_date(2024, 4, 16), true);
  test_utils::verify("date comp 02", Simple_date(2024, 4, 16) < Simple_date(2024, 4, 4), false);
  // The order is strict, so a date is not before itself.
  test_utils::verify("date comp 03", Simple_date(2024, 4, 16) < Simple_date(2024, 4, 16), false);
  throws("illegal date 01", [] { (void)text_date("29. februar 2019"); });
  // With the nothrow tag the same impossible date gives an invalid object instead of an exception.
  test_utils::verify("illegal date 02", Simple_date(std::string("29. februar 2019"), Simple_date::nothrow).is_valid(),
                     false);
  throws("date outside supported range 01", [] { (void)Simple_date(1899, 12, 31); });
  throws("date outside supported range 02", [] { (void)Simple_date(2100, 1, 1); });
  // A slash may stand between day and month, but the year must follow a space or a full stop, as
  // in 7/6 2019 or 7/6.19. A second slash is refused for short and long years alike.
  throws("bad date format 01", [] { (void)text_date("7/6/19"); });
  throws("bad date format 02", [] { (void)text_date("07/06/19"); });
  throws("bad date format 03", [] { (void)text_date("7/6/2019"); });
  throws("bad date format 04", [] { (void)text_date("07/06/2019"); });
}

void building_date_times()
{
  iso("datetime ctor 01", Simple_date_time(2019, 12, 24, 8, 18, 2), "2019-12-24T08:18:02");
  iso("datetime ctor 02", Simple_date_time(std::string("2019-12-24T08:18:02")), "2019-12-24T08:18:02");
  // Both the hour 25 and the second 62 are out of range; the next check gives the same values as
  // text.
  throws("datetime ctor 03", [] { (void)Simple_date_time(2019, 12, 24, 25, 3, 62); });
  test_utils::verify("datetime ctor 04",
                     Simple_date_time(std::string("2019-12-24T25:03:62"), Simple_date::nothrow).is_valid(), false);
}

void date_arithmetic()
{
  using D = Simple_date;
  test_utils::verify("same date year later, simple", D(2020, 6, 5) + Years(1), D(2021, 6, 5));
  // 2021 has no 29 February, so the day is cut to the 28th and does not run over into March.
  test_utils::verify("same date year later, 29FEB to non-leap", D(2020, 2, 29) + Years(1), D(2021, 2, 28));
  // 2000 is divisible by 400 and therefore a leap year, so the 29th is kept.
  test_utils::verify("same date 4 years later, 29FEB to another leap year", D(1996, 2, 29) + Years(4), D(2000, 2, 29));
  // The result would lie in 2100, one year past the supported range.
  throws("same date year later, out of range", [] { (void)(D(2099, 4, 1) + Years(1)); });
  test_utils::verify("same date year earlier, simple", D(2020, 6, 5) - Years(1), D(2019, 6, 5));
  test_utils::verify("same date year earlier, 29FEB to non-leap", D(2020, 2, 29) - Years(1), D(2019, 2, 28));
  test_utils::verify("same date 4 years later, 29FEB to another leap year", D(2004, 2, 29) - Years(4), D(2000, 2, 29));
  throws("same date year earlier, out of range", [] { (void)(D(1900, 4, 1) - Years(1)); });
  test_utils::verify("same date month later, simple", D(2020, 6, 5) + Months(1), D(2020, 7, 5));
  // April has 30 days, so the 31st becomes the 30th.
  test_utils::verify("same date month later, fewer days in next month", D(2020, 3, 31) + Months(1), D(2020, 4, 30));
  throws("same date month later, out of range", [] { (void)(D(2099, 12, 13) + Months(1)); });
  test_utils::verify("same date month earlier, simple", D(2020, 6, 5) - Months(1), D(2020, 5, 5));
  // Cut to the last day of February, which is the 29th because 2020 is a leap year.
  test_utils::verify("same date month earlier, fewer dates previous month", D(2020, 3, 31) - Months(1),
                     D(2020, 2, 29));
  // One month before 7 January 1900 is in December 1899, so the step across the year leaves the
  // range.
  throws("same date month earlier, out of range", [] { (void)(D(1900, 1, 7) - Months(1)); });
  test_utils::verify("date one day later, simple", D(2020, 6, 5) + Days(1), D(2020, 6, 6));
  test_utils::verify("date one day earlier, change month", D(2020, 2, 29) + Days(1), D(2020, 3, 1));
  throws("date one day later, out of range", [] { (void)(D(2099, 12, 31) + Days(1)); });
  test_utils::verify("date one day earlier, simple", D(2020, 6, 5) - Days(1), D(2020, 6, 4));
  test_utils::verify("date one day earlier, change month", D(2020, 3, 1) - Days(1), D(2020, 2, 29));
  throws("date one day earlier, out of range", [] { (void)(D(1900, 1, 1) - Days(1)); });
}

void date_time_texts()
{
  iso("datetime ctor 01", Simple_date_time(std::string("2019-12-24T08:18:02")), "2019-12-24T08:18:02");
  // The date itself is within range in all three checks, so the refusal is due to the time: hour
  // 25, minute 60 and second 60. A leap second written as 60 is therefore not accepted.
  throws("illegal date time 01", [] { (void)Simple_date_time(1900, 4, 1, 25, 17, 17); });
  throws("illegal date time 02", [] { (void)Simple_date_time(1900, 4, 1, 17, 60, 17); });
  throws("illegal date time 03", [] { (void)Simple_date_time(1900, 4, 1, 17, 17, 60); });
}

void date_time_arithmetic()
{
  // Both sides of each comparison get the time 12:13:14, so equality also shows that the
  // arithmetic leaves the time of day alone.
  auto const t = at_noon;
  test_utils::verify("same date time year later, 29FEB to non-leap", t(2020, 2, 29) + Years(1), t(2021, 2, 28));
  test_utils::verify("same date time 4 years later, 29FEB to another leap year", t(1996, 2, 29) + Years(4),
                     t(2000, 2, 29));
  throws("same date time year later, out of range", [] { (void)(at_noon(2099, 4, 1) + Years(1)); });
  test_utils::verify("same date time year earlier, simple", t(2020, 6, 5) - Years(1), t(2019, 6, 5));
  test_utils::verify("same date time year earlier, 29FEB to non-leap", t(2020, 2, 29) - Years(1), t(2019, 2, 28));
  test_utils::verify("same date time 4 years later, 29FEB to another leap year", t(2004, 2, 29) - Years(4),
                     t(2000, 2, 29));
  throws("same date time year earlier, out of range", [] { (void)(at_noon(1900, 4, 1) - Years(1)); });
  test_utils::verify("same date_time month later, simple", t(2020, 6, 5) + Months(1), t(2020, 7, 5));
  test_utils::verify("same date_time month later, fewer days in next month", t(2020, 3, 31) + Months(1),
                     t(2020, 4, 30));
  throws("same date_time month later, out of range", [] { (void)(at_noon(2099, 12, 13) + Months(1)); });
  test_utils::verify("same date_time month earlier, simple", t(2020, 6, 5) - Months(1), t(2020, 5, 5));
  test_utils::verify("same date_time month earlier, fewer dates previous month", t(2020, 3, 31) - Months(1),
                     t(2020, 2, 29));
  throws("same date_time month earlier, out of range", [] { (void)(at_noon(1900, 1, 7) - Months(1)); });
  test_utils::verify("date_time one day later, simple", t(2020, 6, 5) + Days(1), t(2020, 6, 6));
  test_utils::verify("date_time one day earlier, change month", t(2020, 2, 29) + Days(1), t(2020, 3, 1));
  // Adding a day must check the range as it does for plain dates: the sum would fall on 1 January
  // 2100.
  throws("date_time one day later, out of range", [] { (void)(at_noon(2099, 12, 31) + Days(1)); });
  test_utils::verify("date_time one day earlier, simple", t(2020, 6, 5) - Days(1), t(2020, 6, 4));
  test_utils::verify("date_time one day earlier, change month", t(2020, 3, 1) - Days(1), t(2020, 2, 29));
  throws("date_time one day earlier, out of range", [] { (void)(at_noon(1900, 1, 1) - Days(1)); });
}

void text_form_zones_and_clock()
{
  // The day has no leading zero and the month is the Danish name in small letters.
  test_utils::verify("date textformat 01", Simple_date(2020, 1, 1).textformat(), std::string("1. januar 2020"));
  test_utils::verify("date textformat 02", Simple_date(2020, 12, 24).textformat(), std::string("24. december 2020"));
  {
    // Lives only to the end of this block, so the clock checks below run in the zone the program
    // started with.
    Danish_time_zone const danish;
    using T = Simple_date_time;
    // In July Danish time is two hours ahead of UTC, so 00:30 on 1 July becomes 22:30 on 30 June:
    // the conversion has to step back over both a day and a month.
    test_utils::verify("local to utc 01", local_to_utc(T(2020, 7, 1, 0, 30, 0)), T(2020, 6, 30, 22, 30, 0));
    // In January the difference is one hour, so 10:30 becomes 9:30. A fixed offset could not pass
    // both this check and the one before.
    test_utils::verify("local to utc 02", local_to_utc(T(2020, 1, 10, 10, 30, 0)), T(2020, 1, 10, 9, 30, 0));
    // The same two pairs the other way round, so the summer and winter offsets are checked in both
    // directions.
    test_utils::verify("utc to local 01", utc_to_local(T(2020, 6, 30, 22, 30, 0)), T(2020, 7, 1, 0, 30, 0));
    test_utils::verify("utc to local 02", utc_to_local(T(2020, 1, 10, 9, 30, 0)), T(2020, 1, 10, 10, 30, 0));
  }
  // The current time cannot be known in advance, so a lower bound on the year is checked; a
  // computer clock set to 2020 or earlier fails here.
  test_utils::verify("now().year() is later than 2020", Simple_date_time::now().year() > 2020, true);
  test_utils::verify("utc().year() is later than 2020", Simple_date_time::utc().year() > 2020, true);
}

}  // namespace

namespace testalot {

void testalot_date()
{
  reading_and_building();
  comparing_and_refusing();
  building_date_times();
  date_arithmetic();
  date_time_texts();
  date_time_arithmetic();
  text_form_zones_and_clock();
}

}  // namespace testalot
