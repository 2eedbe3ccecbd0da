/*
 * Runs the program's built-in tests in a fixed order and logs a line when they all pass. Failed
 * checks gather in test_utils::failures and are counted at the end, while an exception from a test
 * function skips the tests after it.
 */
#include <exception>
#include <stdexcept>
#include <string>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "quorix/version_information.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

namespace testalot {

void power_on_self_test(std::u8string_view program_path)
{
  using namespace quorix;
  try {
    testalot_date();
    testalot_utf();
    testalot_sanitize();
    testalot_danish_locale();
    testalot_sentinel();
    testalot_md5();
    testalot_money();
    testalot_numbers();
    testalot_csv();
    testalot_customer();
    testalot_layout();
    testalot_journal(program_path);
    testalot_book(program_path);
    // This throw lands in the handler below, which gives the count the same Danish introduction as
    // an exception from a test.
    if (!test_utils::failures.empty())
      throw std::runtime_error((composer() << "POST: " << test_utils::failures.size() << " tests failed").to_string());
    logging::Log_info() << "POST: all tests passed!";
  } catch (std::exception const& e) {
    throw std::runtime_error(std::string("Fejl ved intern test - kontakt venligst ") +
                             as_charptr(Version_information::support_address()) +
                             ", tak.: " + e.what());
  }
}

}  // namespace testalot
