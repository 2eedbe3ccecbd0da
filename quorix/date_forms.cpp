/*
 * Sorts a date text into one of seven numbered written forms and cuts it into its digit and letter
 * groups, in the order they stand. One function scans by hand with a cursor, the other tries a
 * table of regular expressions, whose order gives the form numbers. Neither checks that a day,
 * month or month name exists; a text of no form gives an empty Match.
 */
#include "quorix/date_forms.hpp"

#include <locale>
#include <regex>

namespace quorix::date_forms {
namespace {

std::regex compile(char const* pattern)
{
  // The classic locale keeps [[:alpha:]] to ASCII letters whatever the
  // process's global locale is.
  std::regex r;
  // Must come before assign(): imbue() leaves a regex matching nothing until a pattern is assigned
  // again.
  r.imbue(std::locale::classic());
  r.assign(pattern);
  return r;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [[:alpha:]] in the classic locale.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Moves only forward over the text; copying it saves a position to go back to.
class Cursor {
public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }

  std::string_view take(bool (*wanted)(char))
  {
    auto const start = pos_;
    while (pos_ < text_.size() && wanted(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  std::size_t skip_blanks()
  {
    auto const start = pos_;
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    return pos_ - start;
  }

  bool take_one_of(std::string_view marks)
  {
    if (at_end() || marks.find(text_[pos_]) == std::string_view::npos) return false;
    ++pos_;
    return true;
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// " *[marks ] *": blanks around at most one mark, and at least one of them.
bool separator(Cursor& c, std::string_view marks)
{
  // Blanks on both sides are counted together, so "1 2" is separated by its blank alone, while no
  // blank and no mark fails.
  auto blanks = c.skip_blanks();
  bool const mark = c.take_one_of(marks);
  blanks += c.skip_blanks();
  return mark || blanks > 0;
}

}  // namespace

Match recognize(std::string_view text)
{
  Cursor c(text);
  auto const first = c.take(is_digit);
  if (first.empty()) return {};
  if (c.at_end()) {
    // Eight digits are cut into pairs without being interpreted: "20240131" gives 20, 24, 01, 31.
    if (first.size() == 8) return {4, {first.substr(0, 2), first.substr(2, 2), first.substr(4, 2), first.substr(6, 2)}};
    if (first.size() == 6) return {5, {first.substr(0, 2), first.substr(2, 2), first.substr(4, 2)}};
    return {};
  }
  if (first.size() == 4) {
    if (!c.take_one_of("-")) return {};
    auto const month = c.take(is_digit);
    if (month.size() != 2 || !c.take_one_of("-")) return {};
    auto const day = c.take(is_digit);
    if (day.size() != 2 || !c.at_end()) return {};
    return {1, {first, month, day}};
  }
  if (first.size() > 2) return {};

  // A month name: forms 6 and 7.
  Cursor const after_day = c;
  // The point may belong to the day, as in "3. maj 2024", or be the separator in "3.5.2024"; in
  // the latter no letters follow, and the scan restarts from after_day.
  bool const point = c.take_one_of(".");
  c.skip_blanks();
  auto const name = c.take(is_letter);
  if (!name.empty()) {
    c.skip_blanks();
    auto const year = c.take(is_digit);
    if (!c.at_end()) return {};
    // "3 maj 24" is form 6, but "3. maj 24" is no form: after a point the year needs four digits.
    if (!point && name.size() == 3 && year.size() == 2) return {6, {first, name, year}};
    if (name.size() >= 3 && name.size() <= 9 && year.size() == 4) return {7, {first, name, year}};
    return {};
  }

  // Day and month in digits: forms 2 and 3.
  c = after_day;
  if (!separator(c, "-./")) return {};
  auto const month = c.take(is_digit);
  // A slash is accepted only before the month: "3/5-2024" passes, "3/5/2024" does not.
  if (month.empty() || month.size() > 2 || !separator(c, "-.")) return {};
  auto const year = c.take(is_digit);
  if (!c.at_end()) return {};
  if (year.size() == 2) return {2, {first, month, year}};
  if (year.size() == 4) return {3, {first, month, year}};
  return {};
}

Match recognize_by_regex(std::string_view text)
{
  // Compiled once, on the first call. A form's number is its index plus one, so the order matters.
  static std::regex const forms[] = {
      compile("^([[:digit:]]{4})-([[:digit:]]{2})-([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *[-./ ] *([[:digit:]]{1,2}) *[-. ] *([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *[-./ ] *([[:digit:]]{1,2}) *[-. ] *([[:digit:]]{4})$"),
      compile("^([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})$"),
      compile("^([[:digit:]]{2})([[:digit:]]{2})([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2}) *([[:alpha:]]{3}) *([[:digit:]]{2})$"),
      compile("^([[:digit:]]{1,2})\\.? *([[:alpha:]]{3,9}) *([[:digit:]]{4})$"),
  };
  std::match_results<std::string_view::const_iterator> groups;
  for (int i = 0; i < 7; ++i) {
    if (!std::regex_match(text.begin(), text.end(), groups, forms[i])) continue;
    Match m;
    m.form = i + 1;
    // Group 0 is the whole match, so the parts start from group 1.
    for (std::size_t g = 1; g < groups.size() && g <= m.part.size(); ++g)
      m.part[g - 1] = text.substr(static_cast<std::size_t>(groups[g].first - text.begin()),
                                  static_cast<std::size_t>(groups[g].length()));
    return m;
  }
  return {};
}

}  // namespace quorix::date_forms
