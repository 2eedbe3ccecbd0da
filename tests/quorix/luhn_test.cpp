/*
 * Checks the check digit and the payment ids that consist of leading zeros, the payload and that
 * digit. Fixed ids come first, then 20,000 payloads are summed independently, and bad payloads
 * must end the process.
 */
#include "quorix/luhn.hpp"

#include <limits>
#include <random>

#include <gtest/gtest.h>

using namespace quorix;

TEST(Luhn, PaymentIds)
{
  struct Case {
    long long payload;
    char8_t const* id;
  };
  // For 42 the 2 is doubled to 4 and the 4 counts as it is, making 8, so the check digit is 2. The
  // last payload gives 16 digits: zeros fill up to 15, but nothing is cut.
  constexpr Case cases[] = {
      {0, u8"000000000000000"},        {1, u8"000000000000018"},         {42, u8"000000000000422"},
      {12345, u8"000000000123455"},    {9999999, u8"000000099999997"},   {7992739871, u8"000079927398713"},
      {100000000000000, u8"1000000000000008"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(fik_id(c.payload), c.id);
  }
  EXPECT_EQ(Luhn(0), 0);
}

// Checked the other way round: over the whole id, every second digit from
// the right doubled starting at the second, the sum is a multiple of ten.
TEST(Luhn, EveryIdPassesTheModulusTenCheck)
{
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    long long const payload = i < 10000 ? i : static_cast<long long>(random() % 10'000'000'000'000LL);
    std::u8string const id = fik_id(payload);
    int sum = 0;
    bool doubled = false;
    for (auto c = id.rbegin(); c != id.rend(); ++c, doubled = !doubled) {
      int const digit = *c - u8'0';
      // A doubled digit counts by its digit sum: 7 becomes 14, then 1 + 4 = 5.
      sum += doubled ? (2 * digit) / 10 + (2 * digit) % 10 : digit;
    }
    ASSERT_EQ(sum % 10, 0) << payload;
    ASSERT_EQ(id.back() - u8'0', Luhn(payload));
  }
}

TEST(LuhnDeathTest, NegativeOrOversizedPayloadIsAProgrammingError)
{
  EXPECT_EXIT(Luhn(-1), testing::ExitedWithCode(1), "Fejl detekteret i Luhn: indgangsbetingelse ikke opfyldt:\npayload >= 0");
  EXPECT_EXIT(fik_id(std::numeric_limits<long long>::max() / 10), testing::ExitedWithCode(1), "fik_id");
}
