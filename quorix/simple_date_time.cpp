/*
 * Builds, parses and formats a date joined with a time of day, and converts such values between
 * local time and UTC. Text passes through read(), which checks the shape and the digits and then
 * hands six numbers to the six-number constructor; broken-down times end in that same constructor,
 * so the range checks for the time of day stand in one place. Arithmetic is left to the date part
 * alone. Values from the clock are made in local time or UTC by the function called, and nothing
 * in the object records which.
 */
#include "quorix/simple_date_time.hpp"

#include <cstdio>
#include <ostream>

#include "quorix/internal/clock.hpp"
#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

// The digits of "YYYY-MM-DDTHH:MM:SS" at `first`, `count` of them: their
// value, or -1 when one is no digit.
int number_at(std::string_view text, std::size_t first, std::size_t count)
{
  // "2019" grows as 2, 20, 201, 2019. A sign or a space is no digit, so a real value is never
  // negative and -1 stays free to mean failure. With at most four digits asked for, the int cannot
  // overflow.
  int n = 0;
  for (auto const c : text.substr(first, count)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

Simple_date_time::Simple_date_time(int year, int month, int day, int hour, int minute, int second)
    : date_(year, month, day)
{
  // The date has been built before this runs. The hour ends at 23 and the second at 59, so
  // 24:00:00 and a leap second written as 60 are both refused.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) Simple_date::throw_bad_date();
  hour_ = hour;
  minute_ = minute;
  second_ = second;
}

// The throwing text forms share read(), so they accept the same single shape whatever the string
// type.
Simple_date_time::Simple_date_time(std::string const& text) { read(text); }
Simple_date_time::Simple_date_time(std::string_view text) { read(text); }
Simple_date_time::Simple_date_time(char const* text) { read(text); }
Simple_date_time::Simple_date_time(std::u8string const& text) { read(as_string_view(text)); }
Simple_date_time::Simple_date_time(std::u8string_view text) { read(to_string_view(text)); }

// The members hold their defaults before the body runs, so text that cannot be read leaves the
// empty value, not a half-filled one. The catch takes any std::exception, not just bad_date.
Simple_date_time::Simple_date_time(std::string_view text, Nothrow)
{
  try {
    read(text);
  } catch (std::exception const&) {
    // The caller tests is_valid(); read() changes nothing when it fails.
  }
}
Simple_date_time::Simple_date_time(std::string const& text, Nothrow tag) : Simple_date_time(std::string_view(text), tag)
{
}
// The text must be NUL-terminated and not null, since the string_view measures its length here.
Simple_date_time::Simple_date_time(char const* text, Nothrow tag) : Simple_date_time(std::string_view(text), tag) {}
Simple_date_time::Simple_date_time(std::u8string const& text, Nothrow tag) : Simple_date_time(as_string_view(text), tag)
{
}
Simple_date_time::Simple_date_time(std::u8string_view text, Nothrow tag) : Simple_date_time(to_string_view(text), tag)
{
}

Simple_date_time::Simple_date_time(long t) : Simple_date_time(internal::local_broken_down(t)) {}

Simple_date_time::Simple_date_time(std::filesystem::path const& file)
    : Simple_date_time(internal::modification_time(file))
{
}

// A std::tm counts years from 1900 and months from 0: 119 and 11 become 2019 and 12. Its weekday,
// day of the year and summer time flag are not used.
Simple_date_time::Simple_date_time(std::tm const& b)
    : Simple_date_time(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec)
{
}

Simple_date_time Simple_date_time::now()
{
  Simple_date_time const retval(internal::local_broken_down(std::time(nullptr)));
  // A clock value of 0 is 1970-01-01T00:00:00 in UTC, so the year 1970 points to a clock that was
  // never set.
  oops::postcondition(retval.year() != 1970, "now", "retval.year() != 1970");
  return retval;
}

Simple_date_time Simple_date_time::utc()
{
  Simple_date_time const retval(internal::utc_broken_down(std::time(nullptr)));
  oops::postcondition(retval.year() != 1970, "utc", "retval.year() != 1970");
  return retval;
}

void Simple_date_time::read(std::string_view text)
{
  std::u8string const cleaned = sanitize::general(to_u8string_view(text), 256);
  // A view into `cleaned`, which must therefore live until the fields are read.
  std::string_view const bytes = as_string_view(cleaned);
  // Read by hand: a regular expression costs its compiling in every process
  // that reads a time, the opening of a book among them.
  constexpr std::string_view form = "0000-00-00T00:00:00";
  // The length comes first: the loop below indexes all 19 positions, and number_at() takes its
  // digits at fixed offsets.
  if (bytes.size() != form.size()) Simple_date::throw_bad_date();
  // A '0' in the form marks a place for a digit, tested later by number_at(); any other character
  // must match exactly, so a space instead of the T is refused.
  for (std::size_t i = 0; i < form.size(); ++i)
    if (form[i] != '0' && bytes[i] != form[i]) Simple_date::throw_bad_date();
  // Only digits are checked here. An hour of "24" gets through and is refused by the constructor,
  // before the assignment to *this, so the old value survives.
  int const fields[] = {number_at(bytes, 0, 4),  number_at(bytes, 5, 2),  number_at(bytes, 8, 2),
                        number_at(bytes, 11, 2), number_at(bytes, 14, 2), number_at(bytes, 17, 2)};
  for (int const field : fields)
    if (field < 0) Simple_date::throw_bad_date();
  *this = Simple_date_time(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

// The date's operators leave it unchanged when they throw, and the time of
// day is not touched, so a failure leaves the whole value as it was.
Simple_date_time& Simple_date_time::operator+=(Simple_date::Years n)
{
  date_ += n;
  return *this;
}
Simple_date_time& Simple_date_time::operator+=(Simple_date::Months n)
{
  date_ += n;
  return *this;
}
Simple_date_time& Simple_date_time::operator+=(Simple_date::Days n)
{
  date_ += n;
  return *this;
}
Simple_date_time& Simple_date_time::operator-=(Simple_date::Years n)
{
  date_ -= n;
  return *this;
}
Simple_date_time& Simple_date_time::operator-=(Simple_date::Months n)
{
  date_ -= n;
  return *this;
}
Simple_date_time& Simple_date_time::operator-=(Simple_date::Days n)
{
  date_ -= n;
  return *this;
}

std::string Simple_date_time::iso() const
{
  // Without this the empty value would come out as "T00:00:00", because the date's own text is "".
  if (empty()) return {};
  char text[32];
  // Ten characters of date and nine of time make 19, well within the buffer, and the returned
  // count gives the string its length.
  int const n = std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d", date_.iso().c_str(), hour_, minute_, second_);
  return std::string(text, static_cast<std::size_t>(n));
}

std::u8string Simple_date_time::iso_u8string() const { return string_to_u8string(iso()); }

// The moment is taken by value, so the operator changes a copy and the caller's value stays as it
// was.
Simple_date_time operator+(Simple_date_time moment, Simple_date::Years n) { return moment += n; }
Simple_date_time operator+(Simple_date_time moment, Simple_date::Months n) { return moment += n; }
Simple_date_time operator+(Simple_date_time moment, Simple_date::Days n) { return moment += n; }
Simple_date_time operator-(Simple_date_time moment, Simple_date::Years n) { return moment -= n; }
Simple_date_time operator-(Simple_date_time moment, Simple_date::Months n) { return moment -= n; }
Simple_date_time operator-(Simple_date_time moment, Simple_date::Days n) { return moment -= n; }

namespace {

std::tm to_broken_down(Simple_date_time const& t)
{
  // Undoes the offsets of the std::tm constructor: December 2019 becomes month 11 of year 119.
  std::tm b{};
  b.tm_sec = t.second();
  b.tm_min = t.minute();
  b.tm_hour = t.hour();
  b.tm_mday = t.day();
  b.tm_mon = t.month() - 1;
  b.tm_year = t.year() - 1900;
  // Let the zone's rules decide whether summer time applies at that moment.
  b.tm_isdst = -1;
  return b;
}

}  // namespace

Simple_date_time local_to_utc(Simple_date_time const& t)
{
  oops::precondition(t.year() >= 1970, "local_to_utc", "t.year() >= 1970");
  std::tm b = to_broken_down(t);
  // mktime reads the fields as local time, so in a zone two hours ahead 12:00:00 becomes 10:00:00.
  return Simple_date_time(internal::utc_broken_down(std::mktime(&b)));
}

Simple_date_time utc_to_local(Simple_date_time const& t)
{
  oops::precondition(t.year() >= 1970, "utc_to_local", "t.year() >= 1970");
  std::tm b = to_broken_down(t);
  // timegm reads the same fields as UTC. When the clocks go back, two UTC moments an hour apart
  // give the same local value, so the way back cannot tell them apart.
  return Simple_date_time(internal::local_broken_down(::timegm(&b)));
}

std::ostream& operator<<(std::ostream& out, Simple_date_time const& moment) { return out << moment.iso(); }

}  // namespace quorix
