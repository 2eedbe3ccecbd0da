/*
 * Keeps one invoice line consistent while it is edited: choosing a product fills the other fields,
 * and a change of units or price recomputes the amount through calculate(). An amount set directly
 * holds only until the next such recomputation. Choose the product before editing the rest, since
 * a different product overwrites text, units, price and amount.
 */
#include "ravnbok_engine/invoice_item.hpp"

namespace quorix {

Invoice_item& Invoice_item::product(Product const& product, Layout const& chart)
{
  if (product == product_) return *this;
  product_ = product;
  text_ = product.text;
  account_description_ = chart.get_account_description(product.account);
  account_text_ = account_description_.is_valid()
                      ? account_description_.get_friendly_display_string() + u8", momskode " + product.vat_code
                      : std::u8string();
  units_ = product.has_unit() ? non_negative_double(1.0, non_negative_double()) : non_negative_double();
  unit_price_ = product.unit_price;
  calculate();
  return *this;
}

Invoice_item& Invoice_item::text(std::u8string const& text)
{
  text_ = text;
  return *this;
}

Invoice_item& Invoice_item::units(non_negative_double units)
{
  units_ = units;
  calculate();
  return *this;
}

Invoice_item& Invoice_item::unit_price(Money price)
{
  // Returning here also leaves an amount entered by hand untouched.
  if (!product_.has_unit()) return *this;
  unit_price_ = price;
  calculate();
  return *this;
}

Invoice_item& Invoice_item::amount_less_vat(Money amount)
{
  amount_less_vat_ = amount;
  units_ = non_negative_double();
  return *this;
}

bool Invoice_item::is_valid() const
{
  return product_.is_valid() && account_description_.is_valid() && amount_less_vat_.is_valid();
}

bool Invoice_item::is_text_only() const { return !text_.empty() && !product_.is_valid(); }

std::u8string Invoice_item::display_text() const
{
  // Once an amount is entered by hand the units are invalid, so no multiplication is shown that
  // would not give the amount.
  if (!product_.has_unit() || !units_.is_valid()) return text_;
  return text_ + u8", " + units_.to_u8string() + u8" " + product_.unit + u8" à kr " + unit_price_.to_u8string(true);
}

void Invoice_item::calculate()
{
  // Without valid units the price itself is the amount: 33.33 with 2 units gives 66.66, with none
  // 33.33.
  if (product_.is_valid() && account_description_.is_valid() && unit_price_.is_valid())
    amount_less_vat_ = units_.is_valid() ? unit_price_ * units_.value() : unit_price_;
  else
    amount_less_vat_ = Money();
}

}  // namespace quorix
