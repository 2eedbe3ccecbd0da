// What an invoice line must hold before the line dialogue saves it. The
// line recomputes its own amount; these checks look at the line and at what
// the user typed in the units and unit price fields, since an unreadable
// text there leaves the line at one unit of the product's price.
#pragma once

#include <string>

#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_engine/vat_codes.hpp"

namespace quorix {

// The texts of the line dialogue's units and unit price fields; both are
// only read while the product has a unit.
struct Invoice_item_texts {
  std::u8string units;
  std::u8string unit_price;
};

// Throws std::runtime_error with a Danish text at the first fault. A text
// line (text, no product) passes when text lines are allowed.
void check_invoice_item(Invoice_item const& item, Invoice_item_texts const& typed, bool text_lines,
                        Vat_codes const& vat_codes);

}  // namespace quorix
