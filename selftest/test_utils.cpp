/*
 * Records check results: a pass is logged at debug level, a failure is logged as an error and kept
 * in the shared list.
 */
#include "selftest/test_utils.hpp"

#include <iostream>
#include <regex>

#include "quorix/dump.hpp"
#include "quorix/logging.hpp"

namespace quorix::test_utils {

std::vector<std::string> failures;
int verbose = 0;

bool passed(std::string_view label)
{
  std::string const line = "test " + std::string(label) + " passed";
  if (verbose > 1) std::cout << line << std::endl;
  logging::Log_debug() << line;
  return true;
}

bool failed(std::string_view label, std::string const& detail)
{
  std::string const line = "test " + std::string(label) + " failed: " + detail;
  logging::Log_error() << line;
  if (verbose > 0) std::cout << line << std::endl;
  failures.push_back(line);
  // The checks return this value, so a caller can stop when later steps depend on the result.
  return false;
}

composer& operator<<(composer& out, std::u32string const& text) { return out << dump(text); }

composer& operator<<(composer& out, std::wstring const& text) { return out << dump(text); }

namespace detail {

// regex_search accepts a match anywhere in the text, so patterns need no wildcards at their ends.
bool pattern_found(char const* text, std::string const& pattern) { return std::regex_search(text, std::regex(pattern)); }

}  // namespace detail
}  // namespace quorix::test_utils
