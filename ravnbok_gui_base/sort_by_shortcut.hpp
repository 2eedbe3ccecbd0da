// The order in which lists of customers and products are shown and picked
// from: by shortcut in Danish collation ("Æ", "Ø", "Å" after "Z", letter
// case second). Equal shortcuts keep no particular order.
#pragma once

#include <vector>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_engine/product.hpp"

namespace quorix {

void sort_by_shortcut(std::vector<Customer>& customers);
void sort_by_shortcut(std::vector<Product>& products);

}  // namespace quorix
