/*
 * Checks how a product fills an invoice line and how units, unit price and amount then follow each
 * other. Setting units works the amount out anew, while setting the amount directly makes the
 * units invalid. The setters return the item, so calls can be chained, and their order counts.
 */
#include "ravnbok_engine/invoice_item.hpp"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

// Holds 1010 alone, so any other account number given to product() below is unknown.
Layout chart()
{
  Layout layout;
  layout.add_account(Account_description(Account_number(1010), u8"Salg af varer", Account_type::income,
                                         u8"salg", u8"S25", {}, false, {}));
  return layout;
}

Product product(std::u8string unit, double price, long long account = 1010)
{
  Product p;
  p.uuid = "u1";
  p.shortcut = u8"kaffe";
  p.text = u8"Kaffe";
  p.unit = std::move(unit);
  p.unit_price = Money(price);
  p.account = Account_number(account);
  p.vat_code = u8"S25";
  return p;
}

non_negative_double units(double n) { return non_negative_double(n, non_negative_double()); }

}  // namespace

TEST(Invoice_item, a_product_with_unit_fills_the_line)
{
  Invoice_item item;
  item.product(product(u8"kg", 33.33), chart());
  EXPECT_EQ(item.units().value(), 1.0);
  EXPECT_EQ(item.amount_less_vat(), Money(33.33));
  EXPECT_EQ(item.account_text(), u8"1010, Salg af varer, momskode S25");
  EXPECT_TRUE(item.is_valid());

  item.units(units(3));
  EXPECT_EQ(item.amount_less_vat(), Money(99.99));
  EXPECT_EQ(item.display_text(), u8"Kaffe, 3 kg à kr 33,33");

  // Text and units set by hand survive when the product is filled in again.
  item.text(u8"Kaffe, mørkristet").units(units(2.5));
  item.product(product(u8"kg", 33.33), chart());
  EXPECT_EQ(item.text(), u8"Kaffe, mørkristet");
  EXPECT_EQ(item.units().value(), 2.5);

  // 80 is no longer 2,5 × 33,33, so the units go, and with them the "kg à kr" part of the display
  // text.
  item.amount_less_vat(Money(80));
  EXPECT_FALSE(item.units().is_valid());
  EXPECT_EQ(item.display_text(), u8"Kaffe, mørkristet");
}

// 2,5 × 0,01 is 0,025 and must give 0,03, and the negative price -0,03; hence the price times 3.
TEST(Invoice_item, halves_of_an_ore_round_away_from_zero)
{
  for (double price : {0.01, -0.01}) {
    Invoice_item item;
    item.product(product(u8"stk", 1), chart()).unit_price(Money(price)).units(units(2.5));
    EXPECT_EQ(item.amount_less_vat(), Money(price * 3)) << price;
  }
}

TEST(Invoice_item, lines_that_are_not_valid)
{
  Invoice_item no_unit;
  // With no unit there are no units to multiply by, so the later unit price of 70 leaves the
  // amount at the product's 50.
  no_unit.product(product(u8"", 50), chart()).unit_price(Money(70));
  EXPECT_FALSE(no_unit.units().is_valid());
  EXPECT_EQ(no_unit.amount_less_vat(), Money(50));

  Invoice_item unknown_account;
  unknown_account.product(product(u8"kg", 50, 4000), chart());
  EXPECT_EQ(unknown_account.account_text(), u8"");
  // The amount is empty, not zero: a product on an unknown account brings no price along.
  EXPECT_TRUE(unknown_account.amount_less_vat().empty());
  EXPECT_FALSE(unknown_account.is_valid());

  Invoice_item text_only;
  text_only.text(u8"Tak for handlen");
  EXPECT_TRUE(text_only.is_text_only());
  EXPECT_FALSE(text_only.is_valid());
  EXPECT_FALSE(Invoice_item().is_text_only());
}
