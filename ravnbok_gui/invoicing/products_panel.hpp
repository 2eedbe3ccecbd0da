// The products view: the book's products sorted by shortcut, with buttons
// to add a product, edit the one under the cursor and delete the selected
// ones, each through the product editor and stored by the book; a double
// click shows a product. The view reopens on the product its context names.
// In a write-protected or closed book it has no buttons and only shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui/invoicing/products_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Products_table;

class Products_panel : public Panel {
public:
  static constexpr char8_t const* hint_label = u8"Yderligere funktioner: højreklik i tabllen eller brug menutasten";

  Products_panel(Book& book, Products_panel_context& context);
  // Remembers the product under the cursor for the next opening.
  ~Products_panel() override;

  void add_product();
  void show_product();
  void edit_product();
  void delete_products();
  // The list reloaded from the book, the cursor on the product with the
  // uuid, else on the first row.
  void show_by_name(std::string const& uuid);

  void print() const override;

  Products_table* get_table() const { return table; }
  std::vector<Product> const& get_products() const { return products; }

private:
  Book& book;
  Products_table* table = nullptr;
  bool const read_only;
  std::vector<Product> products;
  std::string& remembered_uuid;
  std::function<void()> add_product_action;
  std::function<void()> show_product_action;
  std::function<void()> edit_product_action;
  std::function<void()> delete_products_action;
};

}  // namespace quorix
