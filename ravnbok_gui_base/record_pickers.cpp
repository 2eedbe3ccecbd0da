/*
 * Turns the products into text lines, lets the user pick one line, and maps that line back to its
 * product by position.
 */
#include "ravnbok_gui_base/record_pickers.hpp"

#include <algorithm>

#include "quorix/danish_locale.hpp"
#include "ravnbok_gui_base/select_account.hpp"

namespace quorix {

Product Select_product(std::vector<Product> const& products, std::u8string const& title)
{
  auto sorted = products;
  std::stable_sort(sorted.begin(), sorted.end(), [](Product const& a, Product const& b) {
    return danish_locale::u8comparator()(a.shortcut, b.shortcut);
  });
  // Line i is built from sorted[i], so the index of the picked line is also that of its product: a
  // pick found at lines[2] returns sorted[2].
  std::vector<std::u8string> lines;
  lines.reserve(sorted.size());
  for (auto const& product : sorted) lines.push_back(product.shortcut + u8", " + product.text);
  auto const picked = Simple_select(title, Simple_selection_table::parameter_type{lines, 0, true});
  auto const at = std::find(lines.begin(), lines.end(), picked);
  if (picked.empty() || at == lines.end()) return {};
  return sorted[static_cast<std::size_t>(at - lines.begin())];
}

}  // namespace quorix
