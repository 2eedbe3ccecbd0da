/*
 * Lists products one per row and lets the user pick from them. The table stores no cells: fill
 * hands over a row source that formats each row through product_row, with the bounds from
 * product_bounds for the column widths. Row r stands for element r of the product list, which fill
 * uses to place the cursor and get_result to turn the selection back into products, so the list
 * must keep its order in between. Select_product runs the table in a dialogue over a sorted copy.
 */
#include "ravnbok_gui_base/products_table.hpp"

#include <algorithm>
#include <utility>

#include <FL/Enumerations.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/selection_window.hpp"
#include "ravnbok_gui_base/sort_by_shortcut.hpp"

namespace quorix {
namespace {

constexpr int column_count = 6;
constexpr long shortcut_column = 0;
constexpr long text_column = 1;
constexpr long unit_column = 2;
constexpr long price_column = 3;
constexpr long account_column = 4;
constexpr long vat_code_column = 5;

// Writes the texts alone and leaves each cell's validity as it came. The vector must already hold
// column_count cells, since put indexes it unchecked.
void product_row(Product const& product, std::vector<Plain_text_cell>& cells)
{
  auto const put = [&cells](long column, std::u8string text) { cells[static_cast<std::size_t>(column)].text = std::move(text); };
  put(shortcut_column, product.shortcut);
  put(text_column, product.text);
  put(unit_column, product.unit);
  put(price_column, product.unit_price.to_u8string(true));
  put(account_column, product.account.to_u8string());
  put(vat_code_column, product.vat_code);
}

// The texts longest first, measured only as far as they can change the
// columns' widths; the prices' and the accounts' bounds are the least and
// the most.
Widest_texts product_bounds(std::vector<Product> const& products)
{
  Widest_texts widest(column_count);
  auto const bound = [&widest](long column) -> Column_bounds& { return widest[static_cast<std::size_t>(column)]; };
  bound(shortcut_column).longest.push_back(longest_texts_of(products, &Product::shortcut));
  bound(text_column).longest.push_back(longest_texts_of(products, &Product::text));
  bound(unit_column).longest.push_back(longest_texts_of(products, &Product::unit));
  bound(vat_code_column).longest.push_back(longest_texts_of(products, &Product::vat_code));
  bound(price_column).texts = extreme_texts_of(products, &Product::unit_price);
  bound(account_column).texts = extreme_texts_of(products, &Product::account);
  return widest;
}

}  // namespace

// The form a selection dialogue uses: without actions and read-only, so the context menu offers no
// showing, editing or deleting.
Products_table::Products_table(int x, int y, int w, int h, parameter_type const& p)
    : Products_table(x, y, w, h, *p.products, {}, {}, {}, true)
{
}

// The products are kept by pointer and must outlive the table. The menu items are given the
// addresses of this object's own action members, so they are tied to this object.
Products_table::Products_table(int x, int y, int w, int h, std::vector<Product> const& products_,
                               std::function<void()> show_action_, std::function<void()> edit_action_,
                               std::function<void()> delete_action_, bool read_only_)
    : Selection_table_base(x, y, w, h, column_count, row_select),
      products(&products_),
      read_only(read_only_),
      show_action(std::move(show_action_)),
      edit_action(std::move(edit_action_)),
      delete_action(std::move(delete_action_)),
      show_item(as_charptr(u8"&Vis vare"), &show_action),
      edit_item(as_charptr(u8"&Redigér vare"), &edit_action),
      delete_item(as_charptr(u8"&Slet vare"), &delete_action)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  auto const& width = look_and_feel.field_width;
  set_column_data(shortcut_column, u8"", u8"genvej", FL_ALIGN_LEFT, width.shortcut, nullptr, 0);
  set_column_data(text_column, u8"", u8"tekst", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(unit_column, u8"", u8"enhed", FL_ALIGN_LEFT, width.unit, nullptr, 0);
  set_column_data(price_column, u8"", u8"enhedspris", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_column_data(account_column, u8"", u8"konto", FL_ALIGN_LEFT, width.account_input, nullptr, 0);
  set_column_data(vat_code_column, u8"moms-", u8"kode", FL_ALIGN_LEFT, width.vat_code, nullptr, 0);
  // The account is a number: whole, as wide as the largest, where the
  // texts share the rest.
  set_fixed_column(account_column);
  set_letter_select_column(shortcut_column);
  // Calls fill, not populate, so that building the table does not take the focus.
  fill("");
}

void Products_table::populate(std::string const& uuid)
{
  fill(uuid);
  take_focus();
}

void Products_table::fill(std::string const& uuid)
{
  auto const found = std::ranges::find(*products, uuid, &Product::uuid);
  // The position in the list is also the row: a uuid found at the third product gives 2. An
  // unknown uuid falls back to row 0, and with an empty list the check below leaves the cursor
  // alone.
  long const target = found == products->end() ? 0 : static_cast<long>(found - products->begin());
  show_rows(referred_rows(*products, product_row), product_bounds(*products));
  cursor_home();
  if (target < rows()) cursor_to(target, 0);
}

std::vector<Product> Products_table::get_result() const
{
  std::vector<Product> result;
  auto const selection = get_selected_area();
  if (selection.empty()) return result;
  // Rows outside the product list are skipped, and the products are copied, so the result outlives
  // the table.
  for (long r : selection.row_range())
    if (r >= 0 && r < static_cast<long>(products->size())) result.push_back((*products)[static_cast<std::size_t>(r)]);
  return result;
}

Popup_menu Products_table::build_context_menu(rc_pair, Selection)
{
  Popup_menu menu;
  // Showing is harmless, so a read-only list offers it too.
  if (show_action) menu.push_back(show_item);
  if (!read_only) {
    // An action that was not given is an empty function; its item is left out, since there would
    // be nothing to call.
    if (edit_action) menu.push_back(edit_item);
    if (delete_action) menu.push_back(delete_item);
  }
  menu.add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

Product Select_product(std::vector<Product> const& products, std::u8string const& title)
{
  // The dialogue's table points into this copy, which therefore has to live until the run is over;
  // the caller's order stays as it is. Without a pick the empty product is returned, and of
  // several picked rows the first counts.
  auto sorted = products;
  sort_by_shortcut(sorted);
  std::vector<Product> result;
  run_dialogue<Selection_window<Products_table>>(title, Products_table::parameter_type{&sorted}, result);
  return result.empty() ? Product() : result.front();
}

}  // namespace quorix
