/*
 * Checks how a non-negative number is read from text, replaced by a fallback and printed with a
 * decimal comma, and how the command-line scaling builds on it. Text or a number that is refused
 * gives either an invalid object whose value reads as 0 or, with a fallback passed beside it, the
 * fallback's value. The printing test sends one table through all the ways to write a number, so
 * they have to agree to the character.
 */
#include "quorix/non_negative_double.hpp"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "quorix/command_line_scaling.hpp"
#include "quorix/composer.hpp"

using namespace quorix;

// A number becomes a double only through an explicit cast, as double(...) further down. An
// implicit conversion would let an invalid number enter a calculation as 0 unnoticed.
static_assert(!std::is_convertible_v<non_negative_double, double>);

namespace {

// Grouping "\3" means groups of three digits: a stream with this facet writes 1234 as 1.234 and
// 1.25 as 1,25.
struct Danish_numbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(Non_negative_double, ReadsTheWholeCleanedTextWithEitherDecimalMark)
{
  struct Case {
    char const* text;
    double value;  // -1: invalid
  };
  constexpr Case cases[] = {
      {"1,5", 1.5},     {"1.5", 1.5},   {"2", 2.0},       {" \t0,9 ", 0.9},  {"0", 0.0},       {"+3", 3.0},
      {",5", 0.5},      {"1e2", 100.0}, {"1,5 x", -1},    {"-1", -1},        {"", -1},         {"abc", -1},
      {"1,2,3", -1},    {"+-1", -1},    {"inf", -1},      {"nan", -1},       {"1e400", -1},    {"0x10", -1},
      {"1.000,5", -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    non_negative_double const x(string_to_u8string(c.text));
    // "0" is valid and "abc" is not, yet both read as 0.0, so only is_valid() tells them apart.
    // "1e400" overflows a double and counts as invalid, not as infinity.
    EXPECT_EQ(x.is_valid(), c.value >= 0);
    EXPECT_DOUBLE_EQ(x.value(), c.value >= 0 ? c.value : 0.0);
  }
  // Control characters go before the number is read.
  EXPECT_DOUBLE_EQ(non_negative_double(u8"1\x03,25\n").value(), 1.25);
}

TEST(Non_negative_double, FallsBackOnNegativeNumbersAndBadText)
{
  non_negative_double const invalid;
  EXPECT_FALSE(invalid.is_valid());
  EXPECT_DOUBLE_EQ(invalid.value(), 0.0);

  // The result is valid although its fallback is not: -2.0 is replaced by invalid.value(), which
  // is 0.0.
  non_negative_double const zero(-2.0, invalid);
  EXPECT_TRUE(zero.is_valid());
  EXPECT_DOUBLE_EQ(zero.value(), 0.0);
  // The inner number accepts 1.0 and ignores its own fallback; the outer one refuses -2.0 and
  // takes that 1.0.
  non_negative_double const one(-2.0, non_negative_double(1.0, invalid));
  EXPECT_DOUBLE_EQ(one.value(), 1.0);
  // NaN < 0 is false, so a test for negative numbers alone would let NaN through.
  EXPECT_DOUBLE_EQ(non_negative_double(std::nan(""), one).value(), 1.0);
  EXPECT_DOUBLE_EQ(double(non_negative_double(0.25, one)), 0.25);

  EXPECT_DOUBLE_EQ(non_negative_double(u8"x", one).value(), 1.0);
  EXPECT_DOUBLE_EQ(non_negative_double(u8"-3", one).value(), 1.0);
  EXPECT_DOUBLE_EQ(non_negative_double(u8"3", one).value(), 3.0);
}

TEST(Non_negative_double, WritesADanishDecimalComma)
{
  struct Case {
    double value;
    char const* text;
  };
  constexpr Case cases[] = {
      {1.25, "1,25"}, {0.8, "0,8"}, {2.0, "2"}, {1.234567, "1,23457"}, {1234567.0, "1,23457e+06"}, {0.0, "0"},
      {1234.0, "1234"},
  };
  // A Danish global locale must not group thousands with points that then
  // become commas.
  std::locale const old = std::locale::global(std::locale(std::locale::classic(), new Danish_numbers));
  // Six significant digits are kept, so 1.234567 ends as 1,23457 and 1234567.0 goes to exponent
  // form. The row 1234.0 is the one grouping would spoil, as "1,234".
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(non_negative_double::blunt_da_format(c.value), c.text);
    non_negative_double const x(c.value, non_negative_double());
    EXPECT_EQ(x.to_string(), c.text);
    EXPECT_EQ(x.to_u8string(), string_to_u8string(c.text));
    std::ostringstream out;
    out << x;
    EXPECT_EQ(out.str(), c.text);
    EXPECT_EQ((composer() << x).to_string(), c.text);
  }
  // The global locale belongs to the whole process. The loop uses EXPECT, not ASSERT, so a failing
  // row still gets here and later tests keep the old locale.
  std::locale::global(old);
  // An invalid number prints as nothing, which keeps it apart from a real "0".
  EXPECT_EQ(non_negative_double().to_u8string(), u8"");
  EXPECT_EQ((composer() << non_negative_double()).to_string(), "");
}

TEST(Command_line_scaling, RemembersThatAnOptionWasGiven)
{
  Command_line_scaling scaling;
  EXPECT_FALSE(scaling);
  EXPECT_DOUBLE_EQ(non_negative_double(scaling).value(), 1.0);

  scaling = 0.8;
  EXPECT_TRUE(scaling);
  EXPECT_DOUBLE_EQ(non_negative_double(scaling).value(), 0.8);

  // The refused -0.5 gives the default 1.0, but the option still counts as given.
  scaling.set(-0.5);
  EXPECT_TRUE(scaling);
  EXPECT_DOUBLE_EQ(non_negative_double(scaling).value(), 1.0);

  Command_line_scaling given;
  given.set(non_negative_double(u8"1,4"));
  EXPECT_TRUE(given);
  EXPECT_DOUBLE_EQ(non_negative_double(given).value(), 1.4);
}
