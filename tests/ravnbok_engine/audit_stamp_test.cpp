/*
 * Checks the stamp made for a book, whose fields are UTC time, user, e-mail address and host,
 * separated by bars, first with all of them filled and then with user and address empty.
 */
#include "ravnbok_engine/audit_stamp.hpp"

#include <regex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

TEST(Audit_stamp, TimeUserAddressAndHost)
{
  char host[64] = {};
  // The last byte stays zero, so the name is terminated even if gethostname fills the rest.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(misc::get_hostname(), string_to_u8string(host));

  Company_information company;
  company[Company_information::email_key] = u8"bh@ravn.dk";
  Book const book(u8"Ravn", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), Layout(), {}, {}, Journal(), company);
  {
    test_support::Scoped_env user("USER", "bogholder");
    EXPECT_EQ(misc::get_username(), u8"bogholder");
    std::regex const form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\|bogholder\|bh@ravn\.dk\|)" + std::string(host));
    EXPECT_TRUE(std::regex_match(u8string_to_string(timestamp_and_user_string(book)), form));
  }
  test_support::Scoped_env no_user("USER", std::nullopt);
  EXPECT_EQ(misc::get_username(), u8"");
  // Empty fields keep their bars: after the time's Z come three in a row, then the host.
  EXPECT_NE(timestamp_and_user_string(Book()).find(u8"Z|||"), std::u8string::npos);
}
