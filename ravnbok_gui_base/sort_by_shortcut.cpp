#include "ravnbok_gui_base/sort_by_shortcut.hpp"

#include <algorithm>
#include <locale>
#include <string>
#include <utility>

#include "quorix/danish_locale.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

// Each shortcut's collation key is made once and the keys are compared as
// bytes, which orders as the collation does: a list of thousands of
// customers then costs one collation call a customer, not one a comparison.
template <typename T>
void sort_by_collation_key(std::vector<T>& items)
{
  auto const locale = danish_locale::get();
  auto const& collation = std::use_facet<std::collate<char>>(locale);
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto const& text = items[i].shortcut;
    keys.emplace_back(collation.transform(as_charptr(text.data()), as_charptr(text.data() + text.size())), i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (auto const& key : keys) sorted.push_back(std::move(items[key.second]));
  items = std::move(sorted);
}

}  // namespace

void sort_by_shortcut(std::vector<Customer>& customers) { sort_by_collation_key(customers); }

void sort_by_shortcut(std::vector<Product>& products) { sort_by_collation_key(products); }

}  // namespace quorix
