#include "ravnbok_engine/vat_split.hpp"

#include <string_view>

#include <gtest/gtest.h>

#include "ravnbok_engine/vat_codes.hpp"

using namespace quorix;

TEST(Vat_split, SharesOfTheGrossAmount)
{
  struct Case {
    std::string_view gross;
    float percentage;
    float deduction_factor;
    std::string_view net;
    std::string_view vat;
  };
  constexpr Case cases[] = {
      {"125,00", 25, 1, "100,00", "25,00"},
      {"-125,00", 25, 1, "-100,00", "-25,00"},
      // 100,01 × 12,5 / 112,5 = 11,112…
      {"100,01", 12.5, 1, "88,90", "11,11"},
      // Only a quarter of the VAT is deducted; the rest stays on the account.
      {"1.000,00", 25, 0.25, "950,00", "50,00"},
      {"0,00", 25, 1, "0,00", "0,00"},
      // No rate, no VAT: the VAT amount is empty, not zero.
      {"80,00", 0, 1, "80,00", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.gross);
    Vat_spec rule;
    rule.percentage = c.percentage;
    rule.deduction_factor = c.deduction_factor;
    auto const split = split_vat(Money(c.gross), rule);
    EXPECT_EQ(split.net.to_string(), c.net);
    EXPECT_EQ(split.vat.to_string(), c.vat);
  }
}
