// The product picker: the products in a selection window; the pick, or the
// empty product when the user cancels.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/product.hpp"

namespace quorix {

// The products by shortcut; the empty product when none is chosen.
Product Select_product(std::vector<Product> const& products, std::u8string const& title);

}  // namespace quorix
