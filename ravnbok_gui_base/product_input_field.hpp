// Fields that name a product by its shortcut, in any Danish letter case: the
// selection field, and the picker that shows the chosen shortcut as a white
// label and becomes the selection field only while the user edits it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui_base/display_and_input_field_base.hpp"
#include "ravnbok_gui_base/selection_input_field.hpp"

namespace quorix {

class product_input_field : public selection_input_field {
public:
  static constexpr char8_t const* default_title = u8"Vælg vare";

  // The products must outlive the field.
  product_input_field(int x, int y, int w, int h, std::vector<Product> const& products,
                      std::function<void()>* action);
  product_input_field(int x, int y, int w, int h, std::vector<Product> const& products, std::u8string const& title,
                      std::function<void()>* action);

  using selection_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  void show_selection_window() override;

  // A copy of the product the text names; the empty product when none.
  Product get_interpreted_value() const;

private:
  std::vector<Product> const* products;
  std::u8string title;
};

class Product_display_and_input : public Display_and_input_field_base {
public:
  Product_display_and_input(int x, int y, int w, int h, std::vector<Product> const& products,
                            std::function<void()>* action);

  std::u8string get_value() const override;
  using Display_and_input_field_base::is_valid;
  bool is_valid(std::u8string const& text) const override;
  bool is_valid() const override;
  // The display shows the named product's shortcut as stored.
  void set_value(std::u8string const& text) override;
  void reset() override;
  using Display_and_input_field_base::colour;
  void color(unsigned colour_value) override;
  void show_input_field(std::u8string const& text) override;
  void hide_input_field() override;

  product_input_field& get_product_field() const { return *product_field; }

private:
  std::vector<Product> const* products;
  product_input_field* product_field = nullptr;
};

}  // namespace quorix
