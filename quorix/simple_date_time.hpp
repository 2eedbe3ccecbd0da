// A calendar date with a time of day to the second, stored and read as
// YYYY-MM-DDTHH:MM:SS. It carries no time zone: whether a value is local time
// or UTC is known only to the code that made it.
#pragma once

#include <compare>
#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "quorix/simple_date.hpp"

namespace quorix {

class Simple_date_time {
public:
  // The same tag as the date's, so either name selects the non-throwing form.
  using Nothrow = Simple_date::Nothrow;
  static constexpr Nothrow nothrow{};

  Simple_date_time() = default;
  Simple_date_time(int year, int month, int day, int hour, int minute, int second);

  explicit Simple_date_time(std::string const& text);
  explicit Simple_date_time(std::string_view text);
  explicit Simple_date_time(char const* text);
  explicit Simple_date_time(std::u8string const& text);
  explicit Simple_date_time(std::u8string_view text);

  Simple_date_time(std::string const& text, Nothrow);
  Simple_date_time(std::string_view text, Nothrow);
  Simple_date_time(char const* text, Nothrow);
  Simple_date_time(std::u8string const& text, Nothrow);
  Simple_date_time(std::u8string_view text, Nothrow);

  // The local date-time of a clock value (seconds since 1970 in UTC).
  explicit Simple_date_time(long t);
  // The local date-time of the file's last modification.
  explicit Simple_date_time(std::filesystem::path const& file);
  explicit Simple_date_time(std::tm const& broken_down);

  static Simple_date_time now();
  static Simple_date_time utc();

  Simple_date const& get_date() const { return date_; }
  int year() const { return date_.year(); }
  int month() const { return date_.month(); }
  int day() const { return date_.day(); }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int min() const { return minute_; }
  int second() const { return second_; }
  int sec() const { return second_; }
  bool empty() const { return date_.empty(); }
  bool is_valid() const { return !empty(); }

  // The date first, then hour, minute and second.
  friend bool operator==(Simple_date_time const&, Simple_date_time const&) = default;
  friend auto operator<=>(Simple_date_time const&, Simple_date_time const&) = default;

  // Move the date part as the date's own operators do; the time of day stays.
  Simple_date_time& operator+=(Simple_date::Years n);
  Simple_date_time& operator+=(Simple_date::Months n);
  Simple_date_time& operator+=(Simple_date::Days n);
  Simple_date_time& operator-=(Simple_date::Years n);
  Simple_date_time& operator-=(Simple_date::Months n);
  Simple_date_time& operator-=(Simple_date::Days n);

  // 2019-12-24T08:18:02, or "" when empty.
  std::string iso() const;
  std::string to_string() const { return iso(); }
  std::u8string iso_u8string() const;
  std::u8string to_u8string() const { return iso_u8string(); }

private:
  void read(std::string_view text);

  Simple_date date_;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
};

Simple_date_time operator+(Simple_date_time moment, Simple_date::Years n);
Simple_date_time operator+(Simple_date_time moment, Simple_date::Months n);
Simple_date_time operator+(Simple_date_time moment, Simple_date::Days n);
Simple_date_time operator-(Simple_date_time moment, Simple_date::Years n);
Simple_date_time operator-(Simple_date_time moment, Simple_date::Months n);
Simple_date_time operator-(Simple_date_time moment, Simple_date::Days n);

// Between the process's local time zone and UTC, summer time decided by the
// zone's rules at that moment. Only for moments from 1970 on.
Simple_date_time local_to_utc(Simple_date_time const& t);
Simple_date_time utc_to_local(Simple_date_time const& t);

// Writes the ISO form.
std::ostream& operator<<(std::ostream& out, Simple_date_time const& moment);

}  // namespace quorix
