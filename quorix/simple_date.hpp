// A calendar date from 1900-01-01 to 2099-12-31, or the empty date. It reads
// the many ways Danish users type a date and writes the ISO, bank and long
// Danish forms. No time of day and no time zone: see simple_date_time.hpp.
#pragma once

#include <compare>
#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorix {

class Simple_date_time;

class Simple_date {
public:
  // The one exception of dates and date-times; its text is for the user.
  class bad_date : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  // Counts that say what they count: date += Simple_date::Months(1).
  struct Years {
    explicit Years(int n) : count(n) {}
    int count;
  };
  struct Months {
    explicit Months(int n) : count(n) {}
    int count;
  };
  struct Days {
    explicit Days(int n) : count(n) {}
    int count;
  };

  // Selects the text constructors that leave the empty date instead of throwing.
  struct Nothrow {};
  static constexpr Nothrow nothrow{};

  Simple_date() = default;
  Simple_date(int year, int month, int day);

  explicit Simple_date(std::string_view text);
  explicit Simple_date(std::string const& text);
  explicit Simple_date(char const* text);
  explicit Simple_date(std::u8string const& text);

  Simple_date(std::string_view text, Nothrow);
  Simple_date(std::string const& text, Nothrow);
  Simple_date(char const* text, Nothrow);
  Simple_date(std::u8string const& text, Nothrow);
  Simple_date(std::u8string_view text, Nothrow);
  Simple_date(char8_t const* text, Nothrow);

  // The local date of a clock value (seconds since 1970 in UTC).
  explicit Simple_date(long t);
  // The local date of the file's last modification.
  explicit Simple_date(std::filesystem::path const& file);
  explicit Simple_date(std::tm const& broken_down);
  Simple_date(Simple_date_time const& moment);
  Simple_date& operator=(Simple_date_time const& moment);

  static Simple_date today();
  static Simple_date today_utc();
  // True when the text reads as a date without an exception.
  static bool is_valid(std::string_view text);
  [[noreturn]] static void throw_bad_date();

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  bool empty() const { return year_ == 0; }
  bool is_valid() const { return !empty(); }

  // Year, then month, then day; the empty date is 0-0-0 and so the least.
  friend bool operator==(Simple_date const&, Simple_date const&) = default;
  friend auto operator<=>(Simple_date const&, Simple_date const&) = default;

  // On failure (a result outside the range, or the empty date) the date
  // keeps its value and bad_date is thrown.
  Simple_date& operator+=(Years n);
  Simple_date& operator+=(Months n);
  Simple_date& operator+=(Days n);
  Simple_date& operator-=(Years n);
  Simple_date& operator-=(Months n);
  Simple_date& operator-=(Days n);

  // Every text form of the empty date is "".
  std::string iso() const;  // 2019-06-07
  std::string to_string() const { return iso(); }
  std::u8string iso_u8string() const;
  std::u8string to_u8string() const { return iso_u8string(); }
  std::string dabank() const;  // 07.06.2019
  std::u8string dabank_u8string() const;
  std::string textformat() const;  // 7. juni 2019
  std::u8string textformat_u8string() const;

private:
  void read(std::string_view text);

  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
};

Simple_date operator+(Simple_date date, Simple_date::Years n);
Simple_date operator+(Simple_date date, Simple_date::Months n);
Simple_date operator+(Simple_date date, Simple_date::Days n);
Simple_date operator-(Simple_date date, Simple_date::Years n);
Simple_date operator-(Simple_date date, Simple_date::Months n);
Simple_date operator-(Simple_date date, Simple_date::Days n);

// Writes the ISO form.
std::ostream& operator<<(std::ostream& out, Simple_date const& date);

}  // namespace quorix
