// The small form of one invoice line: a product by shortcut, its text, and
// units, unit price or the amount before VAT. It edits the caller's line in
// place while the user types, the line keeping its own sums; "&Gem" keeps it
// once it passes the line checks, and closing in any other way leaves the
// caller an empty line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"
#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Book;
class Button;
class Customers;
class Label;
class Layout;
class Product_display_and_input;
struct Product;

class Invoice_item_dialogue : public Dialogue_window {
public:
  // With text_lines a line of text alone may be saved.
  Invoice_item_dialogue(std::u8string const& title, Book const& book, Customers const& customers,
                        std::vector<Product> const& products, bool text_lines, Invoice_item& item);
  ~Invoice_item_dialogue() override;

  void product_selected();
  void text_update();
  void units_update();
  void unit_price_update();
  void amount_less_vat_update();
  void save();
  // Unless saved, the caller's line becomes the empty line.
  void hide() override;

  Product_display_and_input& product_input() const { return *product_field; }
  any_input_field& text_input() const { return *text_field; }
  interpreted_input_field<non_negative_double>& units_input() const { return *units_field; }
  interpreted_input_field<Money>& unit_price_input() const { return *unit_price_field; }
  interpreted_input_field<Money>& amount_input() const { return *amount_field; }
  Label& account_label() const { return *account; }
  Label& unit_label() const { return *unit; }
  Button& save_button() const { return *save_widget; }

private:
  // Units and unit price open only for a product with a unit, the amount
  // only for one with an account.
  void show_product_fields();
  void show_amount();

  Book const& book;
  Layout const& layout;
  std::vector<Product> const& products;
  bool const text_lines;
  Product_display_and_input* product_field = nullptr;
  any_input_field* text_field = nullptr;
  Label* account = nullptr;
  interpreted_input_field<non_negative_double>* units_field = nullptr;
  Label* unit = nullptr;
  interpreted_input_field<Money>* unit_price_field = nullptr;
  interpreted_input_field<Money>* amount_field = nullptr;
  Button* save_widget = nullptr;
  Invoice_item& item;
  bool saved = false;
  std::function<void()> product_selected_action;
  std::function<void()> text_update_action;
  std::function<void()> units_update_action;
  std::function<void()> unit_price_update_action;
  std::function<void()> amount_less_vat_update_action;
  std::function<void()> save_action;
};

}  // namespace quorix
