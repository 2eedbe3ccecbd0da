/*
 * Renders the current time, or a given moment, as UTC, local or PDF date text. The overloads
 * without an argument read a clock, while those with a time_point first cut it to whole seconds or
 * split it into seconds and microseconds. Both sets share the same few helpers, so a change to a
 * helper changes both.
 */
#include "quorix/timestamp.hpp"

#include <ctime>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "quorix/internal/clock.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"

namespace quorix::timestamp {
namespace {

namespace pt = boost::posix_time;
using std::chrono::floor;
using std::chrono::seconds;
using internal::local_broken_down;

std::string extended(pt::ptime t) { return pt::to_iso_extended_string(t); }
std::string basic(pt::ptime t) { return pt::to_iso_string(t); }

std::time_t seconds_of(time_point moment)
{
  return std::chrono::system_clock::to_time_t(floor<seconds>(moment));
}

pt::ptime utc_of(time_point moment)
{
  // Rounding down keeps the fraction from going negative before 1970: a quarter second before the
  // epoch becomes second -1 plus 750000 microseconds, 23:59:59.750000.
  auto const whole = floor<seconds>(moment);
  auto const fraction = std::chrono::duration_cast<std::chrono::microseconds>(moment - whole);
  return pt::from_time_t(std::chrono::system_clock::to_time_t(whole)) + pt::microseconds(fraction.count());
}

std::string pdf_date(std::time_t clock)
{
  std::tm const local = local_broken_down(clock);
  char buffer[32];
  std::string const text(buffer, std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S%z", &local));
  // %z is "+hhmm": anything else means the zone or the format is broken.
  oops::consistency_check(text.size() == 19, "adobe_pdf", "text.size() == 19");
  // The 19 characters are 14 digits and a 5-character offset. Cutting at 17 puts the apostrophe
  // between offset hours and minutes: "20240131120000+0100" gives "D:20240131120000+01'00".
  return "D:" + text.substr(0, 17) + "'" + text.substr(17);
}

}  // namespace

std::string zulu() { return extended(pt::second_clock::universal_time()) + "Z"; }
std::string zulu_usec() { return extended(pt::microsec_clock::universal_time()) + "Z"; }
std::string zulu_usec_condensed() { return basic(pt::microsec_clock::universal_time()) + "Z"; }
std::string local() { return extended(pt::second_clock::local_time()); }
std::string local_condensed() { return basic(pt::second_clock::local_time()).substr(0, 15); }
std::string adobe_pdf() { return pdf_date(std::time(nullptr)); }

namespace u8 {
std::u8string local() { return string_to_u8string(timestamp::local()); }
}  // namespace u8

std::string zulu(time_point moment) { return extended(pt::from_time_t(seconds_of(moment))) + "Z"; }
std::string zulu_usec(time_point moment) { return extended(utc_of(moment)) + "Z"; }
std::string zulu_usec_condensed(time_point moment) { return basic(utc_of(moment)) + "Z"; }
std::string local(time_point moment) { return extended(pt::ptime_from_tm(local_broken_down(seconds_of(moment)))); }
std::string local_condensed(time_point moment)
{
  // Whole seconds give 8 date digits, "T" and 6 time digits, which makes the 15.
  return basic(pt::ptime_from_tm(local_broken_down(seconds_of(moment)))).substr(0, 15);
}
std::string adobe_pdf(time_point moment) { return pdf_date(seconds_of(moment)); }

}  // namespace quorix::timestamp
