/*
 * Tests how an amount is split into debit and credit texts. The sign picks the side and is then
 * dropped, while a zero has no sign and goes to the side where the account normally stands.
 */
#include "ravnbok_gui/reports/dk.hpp"

#include <gtest/gtest.h>

#include "ravnbok_engine/account_description.hpp"

using namespace quorix;

TEST(DK, PutsTheMagnitudeOnItsSideAndZeroWhereTheAccountStands)
{
  Account_description const expense(Account_number(1100), u8"Varekøb", Account_type::expense,
                                     std::vector<std::u8string>{}, u8"", {}, false, {});
  Account_description const income(Account_number(1000), u8"Salg", Account_type::income,
                                   std::vector<std::u8string>{}, u8"", {}, false, {});
  struct Case {
    Account_description const& account;
    Money amount;
    char8_t const* debit;
    char8_t const* credit;
  };
  // Expense and income differ only for zero: 0,00 lands in debit for the one and credit for the
  // other. Money() is not the same as nullvalue(); it leaves both sides blank.
  Case const cases[] = {
      {expense, Money(u8"1234,56"), u8"1.234,56", u8""}, {expense, Money(u8"-0,80"), u8"", u8"0,80"},
      {expense, Money::nullvalue(), u8"0,00", u8""},     {income, Money::nullvalue(), u8"", u8"0,00"},
      {income, Money(), u8"", u8""},                     {income, Money(u8"-1234,56"), u8"", u8"1.234,56"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.amount.to_string());
    DK const split(c.account, c.amount);
    EXPECT_EQ(split.debit, c.debit);
    EXPECT_EQ(split.credit, c.credit);
  }
  // The flag replaces the account, and true puts a zero on the debit side.
  EXPECT_EQ(DK(true, Money::nullvalue()).debit, u8"0,00");
}
