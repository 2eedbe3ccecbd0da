/*
 * Checks how invoice numbers are recognised, read, counted on, written and ordered. Valid values
 * run from 1 to 9999999, and 0 stands for invalid. Reading takes "F", "f" or no prefix, while
 * writing gives a capital F, so text that is read and written again may change its look but not
 * its value.
 */
#include "ravnbok_engine/invoice_number.hpp"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"

using namespace quorix;

// Only the first two characters count: "F12x" passes, and so does "f0", though as a number it is
// invalid. A passed prefix check thus does not promise a valid number.
TEST(Invoice_number, PrefixIsFOrLowerFThenADigit)
{
  for (char const* text : {"F1", "f0", "F12x"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(has_invoice_number_prefix(std::string_view(text)));
    EXPECT_TRUE(has_invoice_number_prefix(string_to_u8string(text)));
  }
  for (char const* text : {"F", "F-1", "FX1", " F1", "", "1", "G1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(has_invoice_number_prefix(std::string_view(text)));
    EXPECT_FALSE(has_invoice_number_prefix(string_to_u8string(text)));
  }
}

TEST(Invoice_number, ReadsTextWithOrWithoutThePrefix)
{
  struct Case {
    char const* text;
    long long value;  // 0: invalid
  };
  constexpr Case cases[] = {
      {"-1", 0},        {"1", 1},   {"9999999", 9999999},  {"0", 0},       {"10000000", 0}, {"F1", 1},
      {"F-1", 0},       {"F9999999", 9999999},             {"F0", 0},      {"F10000000", 0}, {"F", 0},
      {"f1", 1},        {"f9999999", 9999999},             {"f0", 0},      {"f10000000", 0}, {"f", 0},
      {"F117", 117},    {"f117", 117},                     {"117", 117},   {"F 1", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Invoice_number const n(std::string{c.text});
    EXPECT_EQ(n.is_valid(), c.value != 0);
    EXPECT_EQ(n.get_value(), c.value);
    // Holds for the invalid texts as well, so two invalid numbers compare equal.
    EXPECT_EQ(Invoice_number(string_to_u8string(c.text)), n);
  }
}

TEST(Invoice_number, NextCountsOnFromNothing)
{
  EXPECT_EQ(Invoice_number(std::string("F117")).next(), Invoice_number(std::string("F118")));
  EXPECT_EQ(Invoice_number().next().to_string(), "F1");
  // Past the largest number the result is invalid; it does not start over at F1.
  EXPECT_FALSE(Invoice_number(9999999).next().is_valid());
}

TEST(Invoice_number, WritesACapitalFEverywhere)
{
  Invoice_number const n(std::string("f1234567"));
  // Written through a reference to the base, the number must keep its F.
  Invoice_serial const& base = n;
  std::ostringstream out;
  out << n << ' ' << base;
  EXPECT_EQ(out.str(), "F1234567 F1234567");
  EXPECT_EQ(base.to_u8string(), u8"F1234567");
  EXPECT_EQ(n.to_u8string(), u8"F1234567");
  EXPECT_EQ(to_string(n), "F1234567");
  EXPECT_EQ(to_u8string(n), u8"F1234567");
  EXPECT_EQ((composer() << n).to_string(), "F1234567");
  // An invalid number is written as empty text, not as "F0".
  EXPECT_EQ(Invoice_number().to_string(), "");
  EXPECT_EQ(to_u8string(Invoice_number(0)), u8"");
}

// As text the order would be F10, F100, F9. The lookup with "f9" finds the key made from 9, since
// the prefix is no part of the value.
TEST(Invoice_number, OrdersMapKeysByValue)
{
  std::map<Invoice_number, int> by_number{{Invoice_number(10), 1}, {Invoice_number(9), 2}, {Invoice_number(100), 3}};
  std::string order;
  for (auto const& [number, _] : by_number) order += number.to_string() + ' ';
  EXPECT_EQ(order, "F9 F10 F100 ");
  EXPECT_EQ(by_number.at(Invoice_number(std::string("f9"))), 2);
}
