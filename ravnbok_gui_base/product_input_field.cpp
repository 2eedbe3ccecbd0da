/*
 * Ties a text field to a list of products: the text is a shortcut, and find_by_shortcut decides
 * whether it is valid and which product it stands for. The list is held by pointer and searched
 * anew whenever that is asked. The second class pairs such a field with a display; the value is
 * read from the field, which is hidden except while it is being edited.
 */
#include "ravnbok_gui_base/product_input_field.hpp"

#include "ravnbok_gui_base/products_table.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

product_input_field::product_input_field(int x, int y, int w, int h, std::vector<Product> const& products_,
                                         std::function<void()>* action)
    : product_input_field(x, y, w, h, products_, default_title, action)
{
}

product_input_field::product_input_field(int x, int y, int w, int h, std::vector<Product> const& products_,
                                         std::u8string const& title_, std::function<void()>* action)
    : selection_input_field(x, y, w, h, action), products(&products_), title(title_)
{
}

bool product_input_field::is_valid(std::u8string const& text) const
{
  return find_by_shortcut(*products, text) != products->end();
}

Product product_input_field::get_interpreted_value() const
{
  auto const product = find_by_shortcut(*products, get_value());
  return product == products->end() ? Product() : *product;
}

void product_input_field::show_selection_window()
{
  auto const picked = Select_product(*products, title);
  // An empty product means that nothing was picked, and take_pick then gets an empty text.
  take_pick(picked.empty() ? std::u8string() : picked.shortcut);
}

Product_display_and_input::Product_display_and_input(int x, int y, int w, int h,
                                                     std::vector<Product> const& products_,
                                                     std::function<void()>* action)
    : Display_and_input_field_base(x, y, w, h, action), products(&products_)
{
  begin();
  product_field = add_widget<product_input_field>(x, y, w, h, products_, action).get();
  product_field->hide();
  end();
}

std::u8string Product_display_and_input::get_value() const { return product_field->get_value(); }

bool Product_display_and_input::is_valid(std::u8string const& text) const { return product_field->is_valid(text); }

bool Product_display_and_input::is_valid() const { return product_field->is_valid(); }

void Product_display_and_input::set_value(std::u8string const& text)
{
  product_field->set_value(text);
  auto const product = find_by_shortcut(*products, text);
  // The display gets the shortcut as the product spells it, so "te" shows "TE" for a product
  // stored that way. A text that names no product empties the display, though the field was given
  // it.
  set_display_value(product == products->end() ? std::u8string() : product->shortcut);
}

void Product_display_and_input::reset()
{
  product_field->reset();
  display->reset();
}

void Product_display_and_input::color(unsigned colour_value)
{
  product_field->color(colour_value);
  display->color(colour_value);
  display->redraw();
}

void Product_display_and_input::show_input_field(std::u8string const&)
{
  // Shown first, because FLTK gives no focus to a hidden widget. The callback is copied at each
  // showing, so one set on this widget after construction reaches the field too.
  product_field->show();
  product_field->callback(callback(), user_data());
  product_field->take_focus();
}

void Product_display_and_input::hide_input_field() { product_field->hide(); }

}  // namespace quorix
