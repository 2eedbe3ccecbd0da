/*
 * Checks check_invoice_item, which decides whether an invoice line may be saved and otherwise
 * throws a std::runtime_error with the message for the user. It is given the finished
 * Invoice_item, the texts typed in the units and price fields, whether text lines are allowed, and
 * the VAT codes. The tests pass item and texts separately, since an item can look billable while
 * its fields hold text that cannot be read. One fixture builds the chart, codes and products that
 * the lines are made from.
 */
#include "ravnbok_gui/invoicing/invoice_item_rules.hpp"

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/ravnbok_engine/invoice_book_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::invoice_book_fixture;

namespace {

struct Invoice_item_rules : testing::Test {
  Layout chart()
  {
    std::istringstream in{std::string(chart_text)};
    return Layout(in);
  }
  Vat_codes vat_codes()
  {
    std::istringstream in{std::string(vat_text)};
    return Vat_codes(in);
  }

  Layout const layout = chart();
  Vat_codes const codes = vat_codes();
  Product const hours = product(u8"timer", "850,00", 1000, u8"S", u8"time");
  Product const fee = product(u8"gebyr", "50,00", 1010, u8"");
};

TEST_F(Invoice_item_rules, ASavedLineHasAProductATextAnAmountAndAKnownVatCode)
{
  // The item comes from a function, so it is built within the loop under the case's trace; a null
  // message means that no exception may come.
  struct Case {
    char const* name;
    std::function<Invoice_item()> make;
    Invoice_item_texts typed;
    char const* message;  // nullptr: saved
  };
  // fee itself passes in the case "no unit, no vat code", so the empty text is the one thing wrong
  // here.
  auto const with_text = [this](Product const& p, std::u8string const& text) {
    auto item = line(p, layout);
    item.text(text);
    return item;
  };
  Case const cases[] = {
      {"units and price", [&] { return line(hours, layout, 2.5); }, {u8"2,5", u8"850,00"}, nullptr},
      // Typing an amount empties the units field.
      {"typed amount", [&] { return line(hours, layout).amount_less_vat(Money(u8"30,00")); }, {u8"", u8"850,00"},
       nullptr},
      {"no unit, no vat code", [&] { return line(fee, layout); }, {}, nullptr},
      {"no product", [] { return Invoice_item(); }, {}, "Vælg produkt"},
      {"no text", [&] { return with_text(fee, u8""); }, {}, "Produkttekst mangler"},
      {"no account, no unit", [&] { return line(product(u8"x", "10,00", 4242, u8""), layout); }, {}, "Angiv pris"},
      {"no account, unit", [&] { return line(product(u8"x", "10,00", 4242, u8"", u8"stk"), layout); },
       {u8"1", u8"10,00"}, "Angiv antal enheder eller totalpris"},
      {"unknown vat code", [&] { return line(product(u8"x", "10,00", 1000, u8"Q"), layout); }, {},
       "Varens momskode 'Q' findes ikke - ret varen!"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message)
      EXPECT_THROW_MSG(check_invoice_item(c.make(), c.typed, true, codes), std::runtime_error, c.message);
    else
      EXPECT_NO_THROW(check_invoice_item(c.make(), c.typed, true, codes));
  }
}

TEST_F(Invoice_item_rules, ATextLineIsSavedOnlyWhereTextLinesAreAllowed)
{
  // The typed texts cannot be read as numbers, yet the text line passes: its fields are not held
  // against it.
  auto const text = text_line(u8"Leveret i marts");
  EXPECT_NO_THROW(check_invoice_item(text, {u8"noget", u8"vrøvl"}, true, codes));
  EXPECT_THROW_MSG(check_invoice_item(text, {}, false, codes), std::runtime_error, "Vælg produkt");
}

TEST_F(Invoice_item_rules, UnreadableUnitsOrUnitPriceAreRefusedNotBilledAsOneUnit)
{
  // Units typed as letters leave the line at one unit of the product's
  // price, which saving would silently bill.
  auto item = line(hours, layout);
  item.units(non_negative_double(u8"to"));
  ASSERT_EQ(item.amount_less_vat(), Money(u8"850,00"));
  EXPECT_THROW_MSG(check_invoice_item(item, {u8"to", u8"850,00"}, true, codes), std::runtime_error,
                   "Antal \"to\" er ikke et gyldigt antal");
  // The item is unchanged since the check above, so the message follows the typed text and not the
  // item's units.
  EXPECT_THROW_MSG(check_invoice_item(item, {u8"-2", u8"850,00"}, true, codes), std::runtime_error,
                   "Antal \"-2\" er ikke et gyldigt antal");

  // A typed amount keeps its value while the price field reads wrong.
  auto typed = line(hours, layout).unit_price(Money()).amount_less_vat(Money(u8"100,00"));
  // Empty units are accepted beside a typed amount, so the refusal comes from the price.
  EXPECT_THROW_MSG(check_invoice_item(typed, {u8"", u8"8x0"}, true, codes), std::runtime_error,
                   "Enhedspris \"8x0\" er ikke et gyldigt beløb");

  // Without a unit both fields are switched off and not read.
  EXPECT_NO_THROW(check_invoice_item(line(fee, layout), {u8"to", u8"8x0"}, true, codes));
}

}  // namespace
