/*
 * Reads, checks, moves and writes calendar dates held as year, month and day. The constructor from
 * three numbers is the gate: texts, clock times and the results of moves pass through it, and it
 * throws bad_date for a day that does not exist or lies outside the years covered. Texts reach it
 * through read(), which has a short route for the ISO form and hands other forms to date_forms.
 * Changes to an existing date are worked out in full before they are assigned, so a failure leaves
 * the old value. An empty date is written as an empty text and cannot be moved.
 */
#include "quorix/simple_date.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>

#include "quorix/date_forms.hpp"
#include "quorix/internal/clock.hpp"
#include "quorix/normalize.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/simple_date_time.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

// Both bounds are inclusive. The constructor and the three moves test against them, and
// put_digits() relies on them for a year of four digits.
constexpr int first_year = 1900;
constexpr int last_year = 2099;
constexpr char const* not_valid = "Datoen er ikke valid";

// Within the years covered, 1900 is the only multiple of four that is no leap year; 2000 is one by
// the rule of 400.
bool is_leap(long long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int month_length(long long year, int month)
{
  static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12 already, as it indexes the table without a check.
  return month == 2 && is_leap(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// The spellings accepted for one month, in lower case; full is also what textformat() writes.
struct Month_name {
  std::string_view english;
  std::string_view danish;
  std::string_view full;
};

// The order matters: a month's number is its index plus one, both when a name is read and when one
// is written.
constexpr std::array<Month_name, 12> month_names{{
    {"jan", "jan", "januar"},
    {"feb", "feb", "februar"},
    {"mar", "mar", "marts"},
    {"apr", "apr", "april"},
    {"may", "maj", "maj"},
    {"jun", "jun", "juni"},
    {"jul", "jul", "juli"},
    {"aug", "aug", "august"},
    {"sep", "sep", "september"},
    {"oct", "okt", "oktober"},
    {"nov", "nov", "november"},
    {"dec", "dec", "december"},
}};

int month_from_name(std::string_view letters)
{
  // Lower case to match the table, so "Okt" is found at index 9 and gives 10. "oct" and "oktober"
  // give the same, but the full English "october" is not in the table and throws.
  std::string const name = normalize::simple_trimmed_lowercase(letters);
  for (std::size_t i = 0; i < month_names.size(); ++i) {
    auto const& m = month_names[i];
    if (name == m.english || name == m.danish || name == m.full) return static_cast<int>(i) + 1;
  }
  throw Simple_date::bad_date("Månedsnavn ikke genkendt");
}

// The recognizer hands over runs of at most four decimal digits.
int number(std::string_view digits)
{
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// Days since 1970-01-01 of a valid date.
long long day_number(int year, int month, int day)
{
  std::chrono::year_month_day const date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Negative before 1970: 1969-12-31 gives -1.
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

// The moves count in a wide type and check the range once at the end, so no
// count, however large, can overflow; the caller assigns only a good result.

Simple_date moved_by_years(Simple_date const& date, long long n)
{
  if (date.empty()) Simple_date::throw_bad_date();
  long long const year = date.year() + n;
  if (year < first_year || year > last_year) Simple_date::throw_bad_date();
  // 29 February moves to 28 February when the target year has no leap day: 2024-02-29 plus one
  // year is 2025-02-28.
  return Simple_date(static_cast<int>(year), date.month(), std::min(date.day(), month_length(year, date.month())));
}

Simple_date moved_by_months(Simple_date const& date, long long n)
{
  if (date.empty()) Simple_date::throw_bad_date();
  // Months counted from year 0, with January as 0 within its year. 2024-01-31 plus one month is
  // 24289, which splits into year 2024 and remainder 1, so February, and the day is cut to 29.
  long long const index = date.year() * 12LL + (date.month() - 1) + n;
  // This also keeps index positive, so the division and remainder below need no care for negative
  // values.
  if (index < first_year * 12LL || index > last_year * 12LL + 11) Simple_date::throw_bad_date();
  auto const year = static_cast<int>(index / 12);
  auto const month = static_cast<int>(index % 12) + 1;
  // The original day is not remembered: from 2024-01-31, two moves of one month end on 29 March,
  // but one move of two months ends on 31 March.
  return Simple_date(year, month, std::min(date.day(), month_length(year, month)));
}

Simple_date moved_by_days(Simple_date const& date, long long n)
{
  if (date.empty()) Simple_date::throw_bad_date();
  long long const target = day_number(date.year(), date.month(), date.day()) + n;
  // Tested as a day count, before the conversion back, because year_month_day holds only a limited
  // span of years.
  if (target < day_number(first_year, 1, 1) || target > day_number(last_year, 12, 31)) Simple_date::throw_bad_date();
  std::chrono::year_month_day const ymd{std::chrono::sys_days{std::chrono::days{target}}};
  return Simple_date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())));
}

// A date's fields as digits, its year always four by the bounds above.
// Tables format dates in every row they draw: snprintf, which reads its
// pattern each time, cost more than the rest of such a cell.
void put_digits(char* at, int value, int width)
{
  // Fills from the last place leftwards, so short values get leading zeros: 7 in width 2 is
  // written as "07". No terminating zero is written; the callers overwrite places in a string that
  // already has its full length.
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

Simple_date::Simple_date(int year, int month, int day)
{
  // The order of the tests matters: month_length() is reached only once the month is known to be 1
  // to 12.
  if (year < first_year || year > last_year || month < 1 || month > 12 || day < 1 || day > month_length(year, month))
    throw_bad_date();
  year_ = year;
  month_ = month;
  day_ = day;
}

Simple_date::Simple_date(std::string_view text) { read(text); }
Simple_date::Simple_date(std::string const& text) { read(text); }
Simple_date::Simple_date(char const* text) { read(text); }
Simple_date::Simple_date(std::u8string const& text) { read(as_string_view(text)); }

Simple_date::Simple_date(std::string_view text, Nothrow)
{
  // Catches more than bad_date: any std::exception from the cleaning or recognition also leaves
  // the date unread.
  try {
    read(text);
  } catch (std::exception const&) {
    // The caller tests is_valid(); read() changes nothing when it fails.
  }
}
Simple_date::Simple_date(std::string const& text, Nothrow tag) : Simple_date(std::string_view(text), tag) {}
Simple_date::Simple_date(char const* text, Nothrow tag) : Simple_date(std::string_view(text), tag) {}
Simple_date::Simple_date(std::u8string const& text, Nothrow tag) : Simple_date(as_string_view(text), tag) {}
Simple_date::Simple_date(std::u8string_view text, Nothrow tag) : Simple_date(to_string_view(text), tag) {}
Simple_date::Simple_date(char8_t const* text, Nothrow tag) : Simple_date(std::string_view(as_charptr(text)), tag) {}

// Seconds since 1970, turned into the date in the local time zone, so the same moment can give
// different dates on differently set machines.
Simple_date::Simple_date(long t) : Simple_date(internal::local_broken_down(t)) {}

Simple_date::Simple_date(std::filesystem::path const& file) : Simple_date(internal::modification_time(file)) {}

// struct tm counts years from 1900 and months from 0: 124, 0 and 15 mean 2024-01-15.
Simple_date::Simple_date(std::tm const& broken_down)
    : Simple_date(broken_down.tm_year + 1900, broken_down.tm_mon + 1, broken_down.tm_mday)
{
}

Simple_date::Simple_date(Simple_date_time const& moment) : Simple_date(moment.get_date()) {}

Simple_date& Simple_date::operator=(Simple_date_time const& moment) { return *this = moment.get_date(); }

Simple_date Simple_date::today() { return Simple_date(std::time(nullptr)); }

// Can differ from today(): at 00:30 in a zone one hour ahead of UTC, this still gives the day
// before.
Simple_date Simple_date::today_utc() { return Simple_date(internal::utc_broken_down(std::time(nullptr))); }

// Text that is no date costs an exception thrown and caught inside the constructor, which matters
// when many texts are tested.
bool Simple_date::is_valid(std::string_view text) { return Simple_date(text, nothrow).is_valid(); }

void Simple_date::throw_bad_date() { throw bad_date(not_valid); }

void Simple_date::read(std::string_view text)
{
  // The ISO form, which every file holds, needs neither cleaning nor the
  // recognition of forms.
  auto const digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  // The length is tested first, which makes the fixed positions safe to index. Only the shape is
  // checked here: "2024-02-30" passes and is then refused by the constructor.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
      digit(5) && digit(6) && digit(8) && digit(9)) {
    auto const number_at = [&text](std::size_t i, std::size_t n) {
      int value = 0;
      for (std::size_t k = i; k < i + n; ++k) value = value * 10 + (text[k] - '0');
      return value;
    };
    *this = Simple_date(number_at(0, 4), number_at(5, 2), number_at(8, 2));
    return;
  }
  // Drops control bytes and outer blanks, and cuts to 256 code points before the forms are tried.
  // Text made up of nothing else ends as empty and is refused.
  std::u8string const cleaned = sanitize::general(to_u8string_view(text), 256);
  if (cleaned.empty()) throw_bad_date();
  auto const m = date_forms::recognize(as_string_view(cleaned));
  auto const& p = m.part;
  int year = 0, month = 0, day = 0;
  switch (m.form) {
  case 1:
    year = number(p[0]), month = number(p[1]), day = number(p[2]);
    break;
  case 2:
    // Years 2000 to 2012 need four digits in this form.
    if (number(p[2]) <= 12) throw_bad_date();
    // Always in the 2000s, unlike form 5: 13 gives 2013 and 99 gives 2099.
    day = number(p[0]), month = number(p[1]), year = 2000 + number(p[2]);
    break;
  case 3:
    day = number(p[0]), month = number(p[1]), year = number(p[2]);
    break;
  // Four pairs of digits. "20240115" has 01 as its third pair and is read from the year;
  // "15012024" has 20 there and is read from the day. Years begin with 19 or 20, so the two cannot
  // be confused.
  case 4:
    // No month is 19 or more, so the third pair tells YYYYMMDD from DDMMYYYY.
    if (number(p[2]) < 19)
      year = number(p[0]) * 100 + number(p[1]), month = number(p[2]), day = number(p[3]);
    else
      day = number(p[0]), month = number(p[1]), year = number(p[2]) * 100 + number(p[3]);
    break;
  case 5:
    day = number(p[0]), month = number(p[1]), year = number(p[2]);
    // The century turns at 91: 91 becomes 1991, while 90 becomes 2090.
    year += year >= 91 ? 1900 : 2000;
    break;
  case 6:
    // With a month name, a short year is never put in the 1900s: 95 means 2095.
    day = number(p[0]), month = month_from_name(p[1]), year = 2000 + number(p[2]);
    break;
  case 7:
    day = number(p[0]), month = month_from_name(p[1]), year = number(p[2]);
    break;
  default:
    // Throws, so an unrecognized form never reaches the assignment below with its zeros.
    throw_bad_date();
  }
  *this = Simple_date(year, month, day);
}

// The move returns a new date or throws before the assignment, so a move out of range leaves this
// one as it was.
Simple_date& Simple_date::operator+=(Years n) { return *this = moved_by_years(*this, n.count); }
Simple_date& Simple_date::operator+=(Months n) { return *this = moved_by_months(*this, n.count); }
Simple_date& Simple_date::operator+=(Days n) { return *this = moved_by_days(*this, n.count); }
// Widened before the sign is changed, as the smallest value of a narrower signed type has no
// positive counterpart in that type.
Simple_date& Simple_date::operator-=(Years n) { return *this = moved_by_years(*this, -static_cast<long long>(n.count)); }
Simple_date& Simple_date::operator-=(Months n) { return *this = moved_by_months(*this, -static_cast<long long>(n.count)); }
Simple_date& Simple_date::operator-=(Days n) { return *this = moved_by_days(*this, -static_cast<long long>(n.count)); }

std::string Simple_date::iso() const
{
  if (empty()) return {};
  // The hyphens are in place from the start and the digits go in around them, at 0, 5 and 8. The
  // result has the shape that read() takes by its short route.
  std::string text = "0000-00-00";
  put_digits(text.data(), year_, 4);
  put_digits(text.data() + 5, month_, 2);
  put_digits(text.data() + 8, day_, 2);
  return text;
}

std::u8string Simple_date::iso_u8string() const { return string_to_u8string(iso()); }

std::string Simple_date::dabank() const
{
  if (empty()) return {};
  std::string text = "00.00.0000";
  put_digits(text.data(), day_, 2);
  put_digits(text.data() + 3, month_, 2);
  put_digits(text.data() + 6, year_, 4);
  return text;
}

std::u8string Simple_date::dabank_u8string() const { return string_to_u8string(dabank()); }

std::string Simple_date::textformat() const
{
  if (empty()) return {};
  // The day has no leading zero here: "5. marts 2024".
  return std::to_string(day_) + ". " + std::string(month_names[static_cast<std::size_t>(month_ - 1)].full) + " " +
         std::to_string(year_);
}

std::u8string Simple_date::textformat_u8string() const { return string_to_u8string(textformat()); }

// The date is taken by value, so the operators can move their own copy and leave the caller's
// alone.
Simple_date operator+(Simple_date date, Simple_date::Years n) { return date += n; }
Simple_date operator+(Simple_date date, Simple_date::Months n) { return date += n; }
Simple_date operator+(Simple_date date, Simple_date::Days n) { return date += n; }
Simple_date operator-(Simple_date date, Simple_date::Years n) { return date -= n; }
Simple_date operator-(Simple_date date, Simple_date::Months n) { return date -= n; }
Simple_date operator-(Simple_date date, Simple_date::Days n) { return date -= n; }

std::ostream& operator<<(std::ostream& out, Simple_date const& date) { return out << date.iso(); }

namespace internal {

std::tm local_broken_down(std::time_t t)
{
  std::tm result{};
  // The _r form fills our own struct rather than one shared by the whole process, so threads do
  // not disturb each other. It returns null when the year does not fit in the struct.
  if (!::localtime_r(&t, &result)) throw Simple_date::bad_date("Konvertering af time_t til struct tm fejlede");
  return result;
}

std::tm utc_broken_down(std::time_t t)
{
  std::tm result{};
  if (!::gmtime_r(&t, &result)) throw Simple_date::bad_date("Konvertering af time_t til struct tm fejlede");
  return result;
}

std::time_t modification_time(std::filesystem::path const& file)
{
  // File times have a clock of their own, whose zero need not be 1970, hence the conversion.
  // last_write_time() throws filesystem_error, not bad_date, when the file cannot be examined.
  auto const when = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
  // to_time_t() takes only the system clock's own precision, which the file clock's may not match.
  return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(when));
}

}  // namespace internal
}  // namespace quorix
