// One line of an invoice or credit note while it is being written: a product
// line (product, units, unit price, amount without VAT, income account) or a
// line of text only. It keeps its fields consistent itself; VAT is the
// invoice calculation's business, and lines are never stored in the book.
#pragma once

#include <string>

#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/product.hpp"

namespace quorix {

class Invoice_item {
public:
  Product const& product() const { return product_; }
  Account_description account_description() const { return account_description_; }
  std::u8string const& text() const { return text_; }
  std::u8string account_text() const { return account_text_; }
  non_negative_double units() const { return units_; }
  Money unit_price() const { return unit_price_; }
  Money amount_less_vat() const { return amount_less_vat_; }

  // A product other than the current one fills text, account, units and
  // price; the same product again keeps what the user has edited.
  Invoice_item& product(Product const& product, Layout const& chart);
  Invoice_item& text(std::u8string const& text);
  Invoice_item& units(non_negative_double units);
  // Ignored for a product without unit, whose price stays the product's.
  Invoice_item& unit_price(Money price);
  // An amount that is not units times price: the units become invalid.
  Invoice_item& amount_less_vat(Money amount);

  bool is_valid() const;
  bool is_text_only() const;
  // With units: "Kaffe, 2,5 kg à kr 33,33"; else the text alone.
  std::u8string display_text() const;

private:
  void calculate();

  Product product_;
  Account_description account_description_;
  std::u8string text_;
  std::u8string account_text_;
  non_negative_double units_;
  Money unit_price_;
  Money amount_less_vat_;
};

}  // namespace quorix
