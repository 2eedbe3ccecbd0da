/*
 * Checks bounded_int, an integer whose range is part of its type, through five instances that
 * number different things. A value comes in as a number, as text or by stepping. One that falls
 * outside the range turns the object invalid, and it then holds 0. The tests follow that state
 * through reading, arithmetic, comparison and writing. Text is parsed by read_leading_integer,
 * which is also tested on its own at the limits of 64 bits.
 */
#include "quorix/bounded_int.hpp"

#include <limits>
#include <sstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"

using namespace quorix;

namespace {

using Account = bounded_int<1, 99999, 0>;
using Voucher = bounded_int<1, 99999999, 0>;
using Sequence = bounded_int<1, 999999, 0>;
using Days = bounded_int<0, 365, 0>;
using Year = bounded_int<1900, 2099, 0>;

// Instances must not turn into each other, nor numbers or text into an instance, unless the caller
// spells it out. Otherwise a voucher number could be passed as an account number and compile.
static_assert(!std::is_convertible_v<Account, Voucher>);
static_assert(!std::is_convertible_v<long long, Account>);
static_assert(!std::is_convertible_v<std::string, Account>);

}  // namespace

TEST(Bounded_int, ReadsTextLikeStrtollThenChecksTheRange)
{
  struct Case {
    char const* text;
    bool valid;
    long long value;
  };
  // Reading skips leading white space, takes one sign and stops at the first byte that is no
  // digit, so "12.5" gives 12. The range is checked afterwards: "100000" parses well but lies
  // above 99999, and the twenty nines do not even fit in 64 bits. Both end as invalid with value
  // 0.
  constexpr Case cases[] = {
      {"1", true, 1},          {"99999", true, 99999},   {"0", false, 0},       {"-1", false, 0},
      {"100000", false, 0},    {" 12", true, 12},        {"\t\n12", true, 12},  {"12 kr", true, 12},
      {"007", true, 7},        {"+5", true, 5},          {"", false, 0},        {"abc", false, 0},
      {"F12", false, 0},       {"+-5", false, 0},        {"- 5", false, 0},     {"+", false, 0},
      {"12.5", true, 12},      {"99999999999999999999", false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Account const from_text(std::string{c.text});
    EXPECT_EQ(from_text.is_valid(), c.valid);
    EXPECT_EQ(from_text.get_value(), c.value);
    Account const from_u8(string_to_u8string(c.text));
    EXPECT_EQ(from_u8.is_valid(), c.valid);
    EXPECT_EQ(from_u8.get_value(), c.value);
  }
}

TEST(Bounded_int, ReadsTheWhole64BitRangeAndNoMore)
{
  EXPECT_EQ(read_leading_integer("9223372036854775807"), std::numeric_limits<long long>::max());
  EXPECT_EQ(read_leading_integer("-9223372036854775808"), std::numeric_limits<long long>::min());
  EXPECT_EQ(read_leading_integer("9223372036854775808"), std::nullopt);
  EXPECT_EQ(read_leading_integer("-9223372036854775809"), std::nullopt);
  // The length of 4 makes the NUL and the 9 part of the text; reading still stops at the NUL and
  // gives 42.
  EXPECT_EQ(read_leading_integer(std::string_view("42\0" "9", 4)), 42);
}

// An account number of nine "Ø" (eighteen bytes) overflowed a signed sum
// while its bytes were still taken to be digits; the sanitizers stopped on it.
TEST(Bounded_int, ShortTextsOfOtherBytesAreReadWithoutOverflow)
{
  struct Case {
    std::string_view text;
    std::optional<long long> value;
  };
  // Each text is seventeen or eighteen digits or other bytes. Eighteen nines are still below the
  // 64-bit maximum of about 9.2 * 10^18, so a text this short can only overflow if other bytes are
  // counted as digits.
  Case const cases[] = {
      {"ØØØØØØØØØ", std::nullopt},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", std::nullopt},
      {"99999999999999999~", 99999999999999999},
      {"999999999999999999", 999999999999999999},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_leading_integer(c.text), c.value);
  }
}

TEST(Bounded_int, RangeOfEachInstance)
{
  EXPECT_TRUE(Voucher(99999999).is_valid());
  EXPECT_FALSE(Voucher(100000000).is_valid());
  EXPECT_FALSE(Voucher(0).is_valid());
  EXPECT_TRUE(Days(std::string("0")).is_valid());
  EXPECT_EQ(Days(0).get_value(), 0);
  EXPECT_FALSE(Days(366).is_valid());
  EXPECT_EQ(Days(366).get_value(), 0);
  EXPECT_FALSE(Year(1899).is_valid());
  EXPECT_TRUE(Year(2099).is_valid());
  EXPECT_EQ(Year::get_lower_bound(), 1900);
  EXPECT_EQ(Year::lowest_valid().get_value(), 1900);
  EXPECT_EQ(Year::highest_valid().get_value(), 2099);
  EXPECT_TRUE(Account::highest_valid().is_valid());
  EXPECT_FALSE(Account().is_valid());
  EXPECT_EQ(Account().get_value(), 0);

  // Being invalid is no lasting mark: assigning a number in range makes the object valid again.
  Account a(5);
  a = 123456;
  EXPECT_FALSE(a.is_valid());
  a = 17;
  EXPECT_TRUE(a.is_valid());
  EXPECT_EQ(a.get_value(), 17);
}

TEST(Bounded_int, SteppingPastABoundGivesInvalidAndStaysThere)
{
  // 99999999 + 1 is out of range, so the voucher becomes invalid with value 0. The second step
  // must not count from that 0, or it would arrive at 1, a valid voucher number.
  Voucher v(99999999);
  ++v;
  EXPECT_FALSE(v.is_valid());
  EXPECT_EQ(v.get_value(), 0);
  ++v;
  EXPECT_FALSE(v.is_valid());
  --v;
  EXPECT_FALSE(v.is_valid());

  Voucher one(1);
  --one;
  EXPECT_FALSE(one.is_valid());
  Voucher two(1);
  EXPECT_EQ((++two).get_value(), 2);

  Days zero(0);
  --zero;
  EXPECT_FALSE(zero.is_valid());

  EXPECT_FALSE((Sequence(999999) + 1).is_valid());
  // 0 + 1 would be in range here, so the sum has to look at validity and not just at the result.
  EXPECT_FALSE((Sequence() + 1).is_valid());
  EXPECT_EQ((Sequence(10) + -9).get_value(), 1);
  EXPECT_FALSE((Sequence(10) + -10).is_valid());
}

TEST(Bounded_int, ComparesByValueAlone)
{
  // Both sides are invalid and hold 0, so they are equal. For a range that starts at 1, this also
  // sorts invalid before valid.
  EXPECT_EQ(Account(), Account(std::string("abc")));
  EXPECT_LT(Account(), Account(1));
  EXPECT_LT(Account(1), Account(2));
  EXPECT_GE(Account(2), Account(2));
  EXPECT_NE(Account(2), Account(3));
  // A valid zero and an invalid day count hold the same value.
  EXPECT_EQ(Days(0), Days(-4));
  EXPECT_TRUE(Days(0).is_valid());
}

TEST(Bounded_int, WritesTheSameTextEverywhere)
{
  // Year(1) is out of range and must come out as empty text, not as "0", whichever way it is
  // written.
  for (Year const& y : {Year(2024), Year(1)}) {
    std::string const expected = y.is_valid() ? "2024" : "";
    SCOPED_TRACE(expected);
    EXPECT_EQ(y.to_string(), expected);
    EXPECT_EQ(y.to_u8string(), string_to_u8string(expected));
    EXPECT_EQ(to_string(y), expected);
    EXPECT_EQ(to_u8string(y), string_to_u8string(expected));
    std::ostringstream out;
    out << y;
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ((composer() << '<' << y << '>').to_string(), "<" + expected + ">");
  }
  // The number is kept, not its text, so leading zeros are lost.
  EXPECT_EQ(Account(std::string("007")).to_string(), "7");
}
