// The checks the start-up self-test is made of. A check records a pass or a
// failure and returns, so that a test group runs to its end and every failed
// check is listed; an ordinary failure never throws. Not a unit-test
// framework: nothing is retried, skipped or cleared.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/composer.hpp"

namespace quorix::test_utils {

// One line "test <label> failed: <detail>" per failed check, in order, for
// the whole process.
extern std::vector<std::string> failures;
// Above 0 failure lines also go to standard output, above 1 pass lines too.
extern int verbose;

bool passed(std::string_view label);
bool failed(std::string_view label, std::string const& detail);

// The code units' bytes as a hex dump, so that a difference in an invisible
// character shows.
composer& operator<<(composer& out, std::u32string const& text);
composer& operator<<(composer& out, std::wstring const& text);

namespace detail {
// ECMAScript, compiled for each call; a bad pattern throws std::regex_error.
bool pattern_found(char const* text, std::string const& pattern);
}  // namespace detail

template <typename T>
bool verify(std::string_view label, T const& actual, T const& expected)
{
  if (actual == expected) return passed(label);
  try {
    composer text;
    text << "lhs is \"" << actual << "\", expected \"" << expected << '"';
    return failed(label, text.to_string());
  } catch (std::exception const& e) {
    return failed(label, std::string("exception caught: ") + e.what());
  }
}

// Passes when the callable throws E or a type derived from it.
template <typename E, typename Callable>
bool verify_throws(std::string_view label, Callable const& callable)
{
  try {
    callable();
  } catch (E const&) {
    return passed(label);
  } catch (std::exception const& e) {
    return failed(label, std::string("unexpected exception type: std::exception caught: \"") + e.what() + '"');
  } catch (...) {
    return failed(label, "unexpected exception type caught");
  }
  return failed(label, "no exception caught");
}

// As above, and the pattern must match somewhere in what().
template <typename E, typename Callable>
bool verify_throws(std::string_view label, Callable const& callable, std::string const& pattern)
{
  try {
    callable();
  } catch (E const& e) {
    if (detail::pattern_found(e.what(), pattern)) return passed(label);
    return failed(label, std::string("unexpected what(): \"") + e.what() + "\", expected pattern \"" + pattern + '"');
  } catch (std::exception const& e) {
    if (detail::pattern_found(e.what(), pattern))
      return failed(label, "unexpected exception type std::exception, but correct what() pattern");
    return failed(label, std::string("unexpected exception type std::exception and unexpected pattern: \"") + e.what() +
                             '"');
  } catch (...) {
    return failed(label, "unknown exception type caught");
  }
  return failed(label, "no exception caught");
}

template <typename Callable>
bool verify_nothrow(std::string_view label, Callable const& callable)
{
  try {
    callable();
  } catch (std::exception const& e) {
    return failed(label, std::string("exception caught: ") + e.what());
  } catch (...) {
    return failed(label, "unexpected exception type caught");
  }
  return passed(label);
}

}  // namespace quorix::test_utils
