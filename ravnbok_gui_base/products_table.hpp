// The products as a list: shortcut, text, unit, unit price, income account
// and VAT code, one row a product in the order of the vector it is given.
// It is the list the product fields pick from and the table of the
// products view, which gives it the actions of its right-click menu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui_base/popup_menu.hpp"
#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class Products_table : public Selection_table_base {
public:
  struct parameter_type {
    // Not owned; read again at every populate.
    std::vector<Product> const* products = nullptr;
  };

  // The pick list: no actions, read only.
  Products_table(int x, int y, int w, int h, parameter_type const& p);
  Products_table(int x, int y, int w, int h, std::vector<Product> const& products, std::function<void()> show_action,
                 std::function<void()> edit_action, std::function<void()> delete_action, bool read_only);

  // The rows anew, the cursor on the product with the uuid, else on the
  // first row.
  void populate(std::string const& uuid);
  // The products of the selected rows, first to last.
  std::vector<Product> get_result() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;

private:
  // Without the focus: taken before the window is shown, it would make the
  // window's X window and leave no group current to build into.
  void fill(std::string const& uuid);

  std::vector<Product> const* products;
  bool read_only;
  std::function<void()> show_action;
  std::function<void()> edit_action;
  std::function<void()> delete_action;
  Popup_menu_item show_item;
  Popup_menu_item edit_item;
  Popup_menu_item delete_item;
};

// The products by shortcut in a modal list; the chosen product, or the
// empty product when the user cancels or the list is empty.
Product Select_product(std::vector<Product> const& products, std::u8string const& title);

}  // namespace quorix
