/*
 * Checks an amount of money kept in hundredths: reading it from text, calculating with it, and
 * writing it with dots between thousands and a decimal comma. Badly formed text gives
 * invalid_argument, a value out of range gives range_error, and a failed operation must leave the
 * amount alone. A default-constructed amount is empty, which is a state of its own beside zero. A
 * second reader made of regular expressions is compared with the real one on random texts.
 */
#include "quorix/money.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

// Conversions have to be spelled out in both directions, so that an amount cannot slip through a
// double, or a text become an amount, without the caller asking for it.
static_assert(!std::is_convertible_v<Money, double>);
static_assert(!std::is_convertible_v<double, Money>);
static_assert(!std::is_convertible_v<char const*, Money>);

namespace {

// The message repeats the text exactly as it was given, blanks included.
std::string refusal(std::string const& text) { return "\"" + text + "\" er ikke et gyldigt beløb"; }

}  // namespace

TEST(Money, ReadsTheFourFormsAndWritesDanish)
{
  struct Case {
    char const* text;
    char const* danish;
  };
  // With a single separator, the digits after it decide its meaning, whether it is a dot or a
  // comma. One or two digits are decimals, so 1.23 and 1,23 are the same amount; three are a group
  // of thousands, so 1.234 and 1,234 are both 1234 whole units.
  constexpr Case cases[] = {
      {"1234.56", "1.234,56"},
      {"12345678", "12.345.678,00"},
      {"12345678.90", "12.345.678,90"},
      {"12345678.9", "12.345.678,90"},
      {"12345678,90", "12.345.678,90"},
      {"12345678,9", "12.345.678,90"},
      {"12,345,678.90", "12.345.678,90"},
      {"12.345.678,90", "12.345.678,90"},
      {"-12.345.678,90", "-12.345.678,90"},
      {".89", "0,89"},
      {",89", "0,89"},
      {".8", "0,80"},
      {",8", "0,80"},
      {"-.89", "-0,89"},
      {"-,8", "-0,80"},
      {"+,05", "0,05"},
      {"  -1234.56", "-1.234,56"},
      {"-1234.56  ", "-1.234,56"},
      {"\t 200000000000 \r\n", "200.000.000.000,00"},
      {"1.234", "1.234,00"},
      {"1.23", "1,23"},
      {"1,234", "1.234,00"},
      {"1,23", "1,23"},
      {"123,456", "123.456,00"},
      {"1234,5", "1.234,50"},
      {"123.456.789", "123.456.789,00"},
      {"1,234,567.89", "1.234.567,89"},
      {"-0", "0,00"},
      {"007", "7,00"},
      {"0.29", "0,29"},
      {"92233720368547758", "92.233.720.368.547.758,00"},
      {"-92.233.720.368.547.758", "-92.233.720.368.547.758,00"},
      {"-10000000000000.01", "-10.000.000.000.000,01"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Money(std::string_view(c.text)).to_string(true), c.danish);
    EXPECT_EQ(Money(std::u8string_view(reinterpret_cast<char8_t const*>(c.text))).to_string(true), c.danish);
  }
}

TEST(Money, RefusesEverythingElseWithTheTextInQuotes)
{
  // Many of these are near misses. A grouped number needs exactly two decimals or none, so 1.234,5
  // is refused although 1234,5 and 1.234,56 are read. A sign must stand directly before the
  // number, and blanks are accepted around it but not inside.
  for (std::string const text : {"1.234,5", "1234.567", "1,2345", "1 234,56", "12.345.67,89", "12.345.67",
                                 "12.3.2019", "junk", "1234!56", "-", "+", "   ", ".", "5.", "- 5", "+-5", "1.2345",
                                 "1.234.56", "1,234,56", "12,34.56", "1.234,567", ",", "1,,2", "1e5", "0x10"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW_MSG(Money{std::string_view(text)}, std::invalid_argument, refusal(text));
  }
}

TEST(Money, EmptyIsNeitherZeroNorInvalidText)
{
  // Empty text gives the empty amount, while a text of blanks alone is refused as invalid.
  EXPECT_EQ(Money(std::string_view("")), Money());
  EXPECT_NE(Money(), Money(0));
  // Despite its name, nullvalue() is the amount zero and not the empty one.
  EXPECT_EQ(Money::nullvalue(), Money(0));
  EXPECT_TRUE(Money().empty());
  EXPECT_TRUE(Money().is_null());
  EXPECT_FALSE(Money(std::string_view(".89")).is_null());
  EXPECT_EQ(Money().to_string(), "");
  EXPECT_EQ(Money().to_DK_string(), "");
}

// Hundredths beyond 64 bits, or a double that is not finite, used to wrap
// into a wrong amount; now they are refused.
TEST(Money, ValuesTooLargeAreRefusedInsteadOfWrapping)
{
  std::string const too_large = "Money: value too large";
  // The largest 64-bit number is 9223372036854775807 hundredths, so 92233720368547758,07 just fits
  // and ,08 does not. The limit is the same on the negative side.
  for (std::string const text : {"92233720368547759", "-92233720368547759", "9223372036854775807",
                                 "-9223372036854775808", "123456789012345678901234567890",
                                 "-100000000000000000.5", "99.999.999.999.999.999.999,00",
                                 "92.233.720.368.547.758,08", "-92233720368547758,08"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW_MSG(Money{std::string_view(text)}, std::range_error, too_large);
  }
  // Doubles have a lower limit than text and integers: 1e13 is accepted, one hundredth more is
  // not. Near 1e13 neighbouring doubles are about 0.002 apart, still fine enough to tell
  // hundredths. NaN needs care because every ordering comparison with it is false, so a test for
  // being above a limit lets it through.
  for (double const units : {1e13 + 0.01, -1e17, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(units);
    EXPECT_THROW_MSG(Money{units}, std::range_error, too_large);
  }
  EXPECT_EQ(Money(1e13).to_string(), "10.000.000.000.000,00");
  EXPECT_THROW_MSG(Money{92233720368547759LL}, std::range_error, too_large);
  EXPECT_THROW_MSG(Money{std::numeric_limits<long>::min()}, std::range_error, too_large);

  // The largest whole amount lies 7 hundredths below the 64-bit limit, so adding one unit, 100
  // hundredths, passes it.
  Money const largest(92233720368547758LL);
  EXPECT_THROW_MSG(largest + Money(1), std::range_error, too_large);
  EXPECT_THROW_MSG(-largest - Money(1), std::range_error, too_large);
  EXPECT_THROW_MSG(largest * 2.0, std::range_error, too_large);
  EXPECT_THROW_MSG((largest + Money(0.5)).round(), std::range_error, too_large);
  EXPECT_EQ((-largest).abs(), largest);
}

// A whole amount read up to 92 million million kroner, one with decimals only
// up to ten million million, and amounts were always written with decimals:
// a journal holding 50.000.000.000.000,00 was saved and then refused.
TEST(Money, EveryAmountReadIsWrittenInAFormThatReadsBack)
{
  struct Case {
    std::string_view text;
    std::string_view danish;
  };
  constexpr Case cases[] = {
      {"50000000000000", "50.000.000.000.000,00"},
      {"10000000000000.01", "10.000.000.000.000,01"},
      {"92233720368547758", "92.233.720.368.547.758,00"},
      {"92.233.720.368.547.758,07", "92.233.720.368.547.758,07"},
      {"-92233720368547758,07", "-92.233.720.368.547.758,07"},
      {"-123456789012345,67", "-123.456.789.012.345,67"},
      {",5", "0,50"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Money const read(c.text);
    ASSERT_EQ(read.to_string(), c.danish);
    EXPECT_EQ(Money(read.to_string()), read);
    // The sign is tried separately, since the written form puts a minus in front of the grouped
    // digits and the reader has to take both together.
    EXPECT_EQ(Money((-read).to_string()), -read);
  }
}

// A running total that overflowed was left holding the wrapped sum after
// the exception; now every compound operator that throws changes nothing.
TEST(Money, FailedCompoundOperationLeavesTheAmountAsItWas)
{
  Money const largest(92233720368547758LL);
  struct Case {
    char const* name;
    Money start;
    // Lambdas without captures convert to this plain function pointer, which lets each row carry
    // its own operation.
    void (*operation)(Money&);
  };
  // A debit adds and a credit subtracts, so the first is driven over the top from the largest
  // amount and the second over the bottom from its negative. Dividing by 0.5 doubles the amount
  // and overflows just as the multiplication does.
  Case const cases[] = {
      {"+=", largest, [](Money& m) { m += Money(1); }},
      {"-=", -largest, [](Money& m) { m -= Money(1); }},
      {"debit", largest, [](Money& m) { m.debit(Money(92233720368547758LL)); }},
      {"credit", -largest, [](Money& m) { m.credit(Money(92233720368547758LL)); }},
      {"*=", largest, [](Money& m) { m *= 2.0; }},
      {"/=", largest, [](Money& m) { m /= 0.5; }},
      {"*= NaN", Money(17), [](Money& m) { m *= std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, so that the starting amount is still there to compare with after the
    // exception.
    Money running = c.start;
    EXPECT_THROW_MSG(c.operation(running), std::range_error, "Money: value too large");
    EXPECT_EQ(running, c.start);
  }
}

// The standard library's recursive regular expressions overflowed the
// stack on a field of some 30,000 characters; a long field is only text.
TEST(Money, LongTextsDoNotCrashTheReader)
{
  constexpr std::size_t length = 100'000;
  std::string const junk(length, 'x');
  EXPECT_THROW_MSG(Money{std::string_view(junk)}, std::invalid_argument, refusal(junk));
  std::string const blanks(length, ' ');
  EXPECT_THROW_MSG(Money{std::string_view(blanks)}, std::invalid_argument, refusal(blanks));
  // The groups of three keep the text well formed, so it is refused for its size and not for its
  // shape. One more digit makes the last group four digits long, and then the shape is what fails.
  std::string almost_grouped = "1";
  while (almost_grouped.size() < length) almost_grouped += ".234";
  EXPECT_THROW_MSG(Money{std::string_view(almost_grouped)}, std::range_error, "Money: value too large");
  EXPECT_THROW(Money{std::string_view(almost_grouped + "5")}, std::invalid_argument);
  EXPECT_THROW(Money{std::string_view(std::string(length, '9'))}, std::range_error);
  // Leading zeros carry no weight: however many there are, they must not count towards the limit.
  EXPECT_EQ(Money(std::string_view(std::string(length, '0') + "1,50")).to_string(), "1,50");
}

namespace {

// The four forms exactly as regular expressions, and the conversions of each
// form done the plain way: the reader must agree with this on every text.
std::string reference(std::string const& text)
{
  // Settled before the patterns are tried, because an empty text gives the empty amount, which is
  // written as an empty string.
  if (text.empty()) return Money().to_string();
  // The patterns are static so that they are built once and not again for each of the thousands of
  // texts.
  static std::regex const whole("^[[:space:]]*[+-]?[[:digit:]]+[[:space:]]*$");
  static std::regex const decimal(R"(^[[:space:]]*[+-]?[[:digit:]]*[\.,][[:digit:]]{1,2}[[:space:]]*$)");
  // Optional groups come first, but the last one must have three digits. That is why 12.345.67
  // fails, and why decimals after groups come in twos.
  static std::regex const danish(
      R"(^[[:space:]]*[+-]?([[:digit:]]{1,3}\.)?([[:digit:]]{3}\.)*[[:digit:]]{3}(,[[:digit:]]{2})?[[:space:]]*$)");
  static std::regex const english(
      R"(^[[:space:]]*[+-]?([[:digit:]]{1,3},)?([[:digit:]]{3},)*[[:digit:]]{3}(\.[[:digit:]]{2})?[[:space:]]*$)");
  // Drops the thousands separators and starts over. What remains is digits with at most one
  // decimal separator, which matches one of the two plain forms, so the recursion ends after one
  // step.
  auto without = [&](char c) {
    std::string rest = text;
    rest.erase(std::remove(rest.begin(), rest.end(), c), rest.end());
    return reference(rest);
  };
  // Hundredths in 128 bits, so that no text of the test overflows them.
  auto exactly = [](std::string const& number) {
    __int128 hundredths = 0;
    // Stays at -1 until a separator is seen and counts the digits after it from then on.
    int decimals = -1;
    bool negative = false;
    for (char c : number) {
      if (c == '-') negative = true;
      if (c == '.' || c == ',') decimals = 0;
      if (c < '0' || c > '9') continue;
      // The random texts have at most seven pieces of up to four digits. That makes 28 digits, or
      // 30 with two decimals, and 128 bits hold any number of 38.
      hundredths = hundredths * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    }
    // Brings the number to hundredths: 5 is multiplied by 100, 1,5 by 10, and 1,50 is left as it
    // is.
    for (int i = std::max(decimals, 0); i < 2; ++i) hundredths *= 10;
    // Compares the size before the sign is applied, so the limit is the same on both sides of
    // zero.
    if (hundredths > std::numeric_limits<long long>::max()) return std::string("too large");
    auto const units = static_cast<long long>(hundredths / 100);
    auto const cents = static_cast<long long>(hundredths % 100);
    // Units and cents are turned into amounts separately, since a double could not hold the
    // hundredths of the largest numbers. For 1234,56 this adds 1234 and 56 times 0,01.
    auto const amount = Money(units) + Money(0.01) * static_cast<double>(cents);
    return (negative ? -amount : amount).to_string();
  };
  // The order matters for the short forms. 1.23 is taken here as a decimal number; 1.234 fails
  // both patterns, matches the Danish form below, and comes back here as 1234.
  if (std::regex_match(text, whole) || std::regex_match(text, decimal)) return exactly(text);
  if (std::regex_match(text, danish)) return without('.');
  if (std::regex_match(text, english)) return without(',');
  return "refused";
}

// Puts the real reader's result into the same words that reference() uses, so the two can be
// compared as strings. An exception of another type is not caught and fails the test.
std::string outcome(std::string const& text)
{
  try {
    return Money(std::string_view(text)).to_string();
  } catch (std::range_error const&) {
    return "too large";
  } catch (std::invalid_argument const& e) {
    EXPECT_EQ(e.what(), refusal(text));
    return "refused";
  }
}

}  // namespace

TEST(Money, ReaderAcceptsExactlyTheLanguageOfTheFourForms)
{
  // Texts built from pieces that make up the forms, so that near misses of
  // the grouped forms are common.
  std::string const pieces[] = {"1", "12", "123", "1234", "0", "999", ".", ",", " ", "\t", "-", "+", "x", "\v"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20191224);
  std::size_t accepted = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    // Joins up to seven pieces; a count of zero leaves the text empty, which is tried as well.
    for (auto n = random() % 8; n > 0; --n) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE("\"" + text + "\"");
    auto const expected = reference(text);
    ASSERT_EQ(outcome(text), expected);
    accepted += expected != "refused";
  }
  // Guards the test itself: if nearly all texts were refused, agreement would say little about the
  // accepted forms. Texts that are empty or too large count as accepted here, since their form is
  // right.
  EXPECT_GT(accepted, 1000u);
}

TEST(Money, Arithmetic)
{
  auto const m = [](char const* text) { return Money(std::string_view(text)); };
  EXPECT_EQ(Money(2) + Money(3), Money(5));
  EXPECT_EQ(Money(2) + Money(-3), Money(-1));
  // Beside a real amount the empty one acts as zero, but two empty amounts stay empty.
  EXPECT_EQ(Money() + Money(17), Money(17));
  EXPECT_EQ(Money() + Money(), Money());
  EXPECT_EQ(Money() - Money(), Money());
  EXPECT_EQ(-m("-1234,56"), m("1234,56"));
  EXPECT_EQ(-Money(), Money());
  EXPECT_EQ(-Money(0), Money(0));
  EXPECT_EQ(m("-1,17").abs(), m("1,17"));
  EXPECT_EQ(Money().abs(), Money());
  // Half of 13 hundredths is 6.5, which is rounded away from zero to 7 at once. Doubling that
  // gives 0,14, so dividing and multiplying back does not restore the amount.
  EXPECT_EQ(m("0,13") / 2, m("0,07"));
  EXPECT_EQ(m("0,13") / 2 * 2, m("0,14"));
  EXPECT_EQ(m("-0,13") / 2, m("-0,07"));
  EXPECT_EQ(Money() * 2, Money());
  Money running;
  running.debit(m("10,50")).credit(m("0,75"));
  EXPECT_EQ(running, m("9,75"));

  struct Rounding {
    char const* text;
    int units;
    std::int64_t whole;
    int fraction;
  };
  // Rounding takes halves away from zero, so -1,5 becomes -2, while whole() cuts towards zero and
  // gives -1. The fraction carries the sign of the amount: -1,17 is -1 whole and -17 hundredths,
  // which add up to it again.
  constexpr Rounding roundings[] = {{"1,17", 1, 1, 17},    {"1,49", 1, 1, 49},     {"1,5", 2, 1, 50},
                                    {"-1,17", -1, -1, -17}, {"-1,49", -1, -1, -49}, {"-1,5", -2, -1, -50}};
  for (auto const& r : roundings) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(m(r.text).round(), Money(r.units));
    EXPECT_EQ(m(r.text).whole(), r.whole);
    EXPECT_EQ(m(r.text).fraction(), r.fraction);
  }
  EXPECT_EQ(Money().round(), Money(0));
  // 0.125 is exact in binary, so this is a true half and not a value slightly to one side of it.
  EXPECT_EQ(Money(0.125).to_string(), "0,13");  // halves away from zero
  EXPECT_EQ(Money(-0.125).to_string(), "-0,13");
}

TEST(Money, SidesAndOrder)
{
  auto const m = [](char const* text) { return Money(std::string_view(text)); };
  // Zero counts as a debit, yet it is written without a side letter. Other amounts get D or K in
  // front, and the letter replaces the minus sign.
  EXPECT_TRUE(Money(0).is_debit());
  EXPECT_FALSE(Money(0).is_credit());
  EXPECT_TRUE(m("-0,01").is_credit());
  EXPECT_EQ(m("1.234,56").to_DK_string(), "D 1.234,56");
  EXPECT_EQ(m("-0,80").to_DK_string(), "K 0,80");
  EXPECT_EQ(Money(0).to_DK_string(), "0,00");
  EXPECT_EQ(m("-0,80").to_DK_u8string(), u8"K 0,80");

  // The empty amount sorts below zero and below a negative amount. It is not less than itself, as
  // a strict order for sorting requires.
  EXPECT_LT(Money(), m("-1.000,00"));
  EXPECT_LT(Money(), Money(0));
  EXPECT_LT(Money(-1), Money(0));
  EXPECT_FALSE(Money() < Money());
  EXPECT_FALSE(Money(0) < Money());
}

TEST(Money, DanishFormInEveryOutput)
{
  struct Case {
    double units;
    char const* with_sign;
    char const* without;
  };
  constexpr Case cases[] = {
      {20000.13, "20.000,13", "20.000,13"},   {-1234.56, "-1.234,56", "1.234,56"},
      {17, "17,00", "17,00"},                 {200000000000, "200.000.000.000,00", "200.000.000.000,00"},
      {12345678, "12.345.678,00", "12.345.678,00"}, {0.89, "0,89", "0,89"},
      {-0.8, "-0,80", "0,80"},                {0.0, "0,00", "0,00"},
      {0.05, "0,05", "0,05"},                 {-123.4, "-123,40", "123,40"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.with_sign);
    Money const money(c.units);
    // The argument decides just whether a minus is shown; grouping and decimals are the same
    // either way.
    EXPECT_EQ(money.to_string(true), c.with_sign);
    EXPECT_EQ(money.to_string(false), c.without);
    EXPECT_EQ(money.to_string_unsigned(), c.without);
    EXPECT_EQ(money.to_u8string(), reinterpret_cast<char8_t const*>(c.with_sign));
    EXPECT_EQ(money.to_u8string_unsigned(), reinterpret_cast<char8_t const*>(c.without));
  }
  EXPECT_EQ(Money(92233720368547758LL).to_string(), "92.233.720.368.547.758,00");
  EXPECT_EQ((-Money(92233720368547758LL)).to_string(), "-92.233.720.368.547.758,00");
}

TEST(Money, StreamComposerAndLogLineWriteTheSameText)
{
  Money const money(-1234.56);
  std::ostringstream out;
  out << money;
  EXPECT_EQ(out.str(), "-1.234,56");
  EXPECT_EQ((composer() << money).to_string(), "-1.234,56");

  test_support::Log_capture log;
  logging::Log_info() << "sum " << money;
  // ASSERT, because back() on an empty list would be undefined.
  ASSERT_FALSE(log.lines().empty());
  // Compares the end of the line alone, since the time and thread before it differ from run to
  // run.
  EXPECT_TRUE(log.lines().back().text.ends_with("] sum -1.234,56[$]")) << log.lines().back().text;
}
