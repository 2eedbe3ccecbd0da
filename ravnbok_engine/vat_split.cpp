/*
 * Takes the VAT out of a gross amount; net is the remainder, so the parts add up.
 */
#include "ravnbok_engine/vat_split.hpp"

#include "ravnbok_engine/vat_codes.hpp"

namespace quorix {

Vat_split split_vat(Money gross, Vat_spec const& rule)
{
  double const percentage = rule.percentage;
  if (percentage == 0) return {gross, Money()};
  // At 25 percent, 1250 gives 1250 × 25 / 125 = 250.
  Money vat = gross * (percentage / (percentage + 100));
  vat *= static_cast<double>(rule.deduction_factor);
  return {gross - vat, vat};
}

}  // namespace quorix
