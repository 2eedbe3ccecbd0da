/*
 * Decides whether an invoice line may be saved, stopping at the first fault. The checks run from
 * product to text, typed numbers, amount and VAT code, so the user is told of one thing at a time.
 * Nothing is changed in the line.
 */
#include "ravnbok_gui/invoicing/invoice_item_rules.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"

namespace quorix {
namespace {

bool reads_as_amount(std::u8string const& text)
{
  try {
    // The value is dropped; only whether the constructor throws matters.
    Money{text};
    return true;
  } catch (std::invalid_argument const&) {
    return false;
  } catch (std::range_error const&) {
    return false;
  }
}

}  // namespace

void check_invoice_item(Invoice_item const& item, Invoice_item_texts const& typed, bool text_lines,
                        Vat_codes const& vat_codes)
{
  // Must come before the product check, which would reject a text line for having no product.
  if (text_lines && item.is_text_only()) return;

  auto const& product = item.product();
  if (!product.is_valid()) throw std::runtime_error("Vælg produkt");
  if (item.text().empty()) throw std::runtime_error("Produkttekst mangler");
  if (product.has_unit()) {
    // Empty units pass, as when the user typed the amount directly.
    if (!typed.units.empty() && !non_negative_double(typed.units).is_valid())
      throw std::runtime_error(composer() << "Antal \"" << typed.units << "\" er ikke et gyldigt antal");
    if (!reads_as_amount(typed.unit_price))
      throw std::runtime_error(composer() << "Enhedspris \"" << typed.unit_price << "\" er ikke et gyldigt beløb");
  }
  if (!item.amount_less_vat().is_valid())
    throw std::runtime_error(product.has_unit() ? "Angiv antal enheder eller totalpris" : "Angiv pris");
  if (!product.vat_code.empty() && !vat_codes.code_exists(product.vat_code))
    throw std::runtime_error(composer() << "Varens momskode '" << product.vat_code << "' findes ikke - ret varen!");
}

}  // namespace quorix
