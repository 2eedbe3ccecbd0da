/*
 * Checks sorting by shortcut, the products table and the pick list opened by Select_product. The
 * table tests build their products with one helper, put a table in the fixture's window and read
 * back its cells, cursor and context menu. For the pick list the keystrokes are registered with
 * when_shown before the call, which returns only when the list is closed.
 */
#include "ravnbok_gui_base/products_table.hpp"

#include <algorithm>
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl_Window.H>

#include "quorix/danish_locale.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/sort_by_shortcut.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

using Texts = std::vector<std::string>;

// The price is given as Danish text such as "-1.250,50". An account of 0 leaves the product
// without one. The uuid assigned here is what populate() later uses to find the row.
Product product(std::u8string const& shortcut, char const* price = "", long account = 0)
{
  Product p;
  p.assign_uuid();
  p.shortcut = shortcut;
  p.text = u8"Vare " + shortcut;
  p.unit = u8"stk";
  p.unit_price = Money(std::u8string_view(string_to_u8string(price)));
  if (account > 0) p.account = Account_number(account);
  p.vat_code = u8"S";
  return p;
}

// A template because both products and customers are sorted, and only the shortcut is read.
template <typename T>
Texts shortcuts_of(std::vector<T> const& items)
{
  Texts texts;
  for (auto const& item : items) texts.push_back(u8string_to_string(item.shortcut));
  return texts;
}

Texts labels_of(Popup_menu const& menu)
{
  Texts labels;
  // A menu item may have a null label, which a std::string cannot be built from.
  for (auto const& item : menu.get_items()) labels.push_back(item.label ? item.label : "");
  return labels;
}

class Products_table_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(800, 400, "Varer");

  Products_table& make_table(std::vector<Product> const& products, bool read_only)
  {
    // Widgets made between begin() and end() become children of the window; after end() new ones
    // no longer land in it.
    window.begin();
    // The three callbacks are empty because the tests only read the menu's labels and choose
    // nothing from it.
    auto& table = *add_widget<Products_table>(10, 10, 780, 380, products, [] {}, [] {}, [] {}, read_only);
    window.end();
    return table;
  }
};

}  // namespace

TEST(Sort_by_shortcut, ShortcutsGoInDanishOrderCaseSecond)
{
  std::vector<Product> products{product(u8"Ål"), product(u8"øl"), product(u8"Mælk"), product(u8"aal"),
                                product(u8"æble"), product(u8"mel"), product(u8"Zink"), product(u8"b")};
  sort_by_shortcut(products);
  // "aa" is "å"; Danish puts capitals first.
  EXPECT_EQ(shortcuts_of(products), (Texts{"b", "mel", "Mælk", "Zink", "æble", "øl", "Ål", "aal"}));
  // Checks the order against the locale's own comparator as well, so that sorting and comparing
  // elsewhere agree.
  EXPECT_TRUE(std::is_sorted(products.begin(), products.end(), [](Product const& a, Product const& b) {
    return danish_locale::u8comparator()(a.shortcut, b.shortcut);
  }));

  std::vector<Customer> customers(3);
  customers[0].shortcut = u8"Øst";
  customers[1].shortcut = u8"vest";
  customers[2].shortcut = u8"Å";
  sort_by_shortcut(customers);
  // In Danish Ø and Å come after Z, so "vest" goes first.
  EXPECT_EQ(shortcuts_of(customers), (Texts{"vest", "Øst", "Å"}));
}

TEST_F(Products_table_test, RowsShowEveryColumnAndTheCursorGoesToTheRememberedProduct)
{
  std::vector<Product> const products{product(u8"timer", "850", 1000), product(u8"rabat", "-1.250,50")};
  auto& table = make_table(products, false);
  ASSERT_EQ(table.rows(), 2);
  EXPECT_EQ(u8string_to_string(table.get_canonical(0, 3, true)), "850,00");
  EXPECT_EQ(u8string_to_string(table.get_canonical(0, 4, true)), "1000");
  EXPECT_EQ(u8string_to_string(table.get_canonical(1, 3, true)), "-1.250,50");
  // A product without an account shows an empty cell, not 0.
  EXPECT_EQ(u8string_to_string(table.get_canonical(1, 4, true)), "");
  EXPECT_EQ(table.get_column_layout(5).heading_top, u8"moms-");
  EXPECT_EQ(table.get_column_layout(5).heading_bottom, u8"kode");

  show(window);
  table.populate(products[1].uuid);
  EXPECT_EQ(table.get_cursor_position().row, 1);
  ASSERT_EQ(table.get_result().size(), 1u);
  EXPECT_EQ(table.get_result().front().uuid, products[1].uuid);
  // No product has this uuid, so the cursor falls back to the first row.
  table.populate("ingen");
  EXPECT_EQ(table.get_cursor_position().row, 0);

  EXPECT_EQ(labels_of(table.build_context_menu({0, 0}, table.get_selected_area())),
            (Texts{"&Vis vare", "&Redigér vare", "&Slet vare", "Kopiér", "Kopiér alt"}));
  // Read-only takes away editing and deleting but keeps viewing and copying.
  auto& read_only = make_table(products, true);
  EXPECT_EQ(labels_of(read_only.build_context_menu({0, 0}, read_only.get_selected_area())),
            (Texts{"&Vis vare", "Kopiér", "Kopiér alt"}));
}

TEST_F(Products_table_test, ThePickListFindsByFirstLetterAndAnEmptyListPicksNothing)
{
  std::vector<Product> const products{product(u8"Æble"), product(u8"mælk"), product(u8"brød"), product(u8"Mel")};
  when_shown("Vælg vare", [](Fl_Window& w) {
    screenshot(w, "pick-list");
    press_key(w, 'm', 0, "m");
    press_return(w);
  });
  // In Danish order: brød, Mel, mælk, Æble; "m" finds Mel.
  EXPECT_EQ(u8string_to_string(Select_product(products, u8"Vælg vare").shortcut), "Mel");

  // Enter on an empty list has no row to pick and gives an empty product, the same answer as
  // Escape gives below.
  when_shown("Vælg vare", [](Fl_Window& w) { press_return(w); });
  EXPECT_TRUE(Select_product({}, u8"Vælg vare").empty());
  when_shown("Vælg vare", [](Fl_Window& w) { press_escape(w); });
  EXPECT_TRUE(Select_product(products, u8"Vælg vare").empty());
}
