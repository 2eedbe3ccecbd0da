/*
 * Turns typed text into a customer by asking the book's register at each call, so validity and the
 * interpreted value follow the register as it stands. The combined field keeps the text in an
 * inner selection field, which alone holds the value. What the display shows is worked out from
 * that text whenever a value is set.
 */
#include "ravnbok_gui/invoicing/customer_input_field.hpp"

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

customer_input_field::customer_input_field(int x, int y, int w, int h, Book const& book_,
                                           std::function<void()>* action)
    : selection_input_field(x, y, w, h, action), book(book_), customers(book_.cget_customers())
{
}

bool customer_input_field::is_valid(std::u8string const& text) const
{
  return customers.name_or_shortcut_exists(text);
}

Customer customer_input_field::get_interpreted_value() const
{
  return customers.from_name_or_shortcut(get_value());
}

void customer_input_field::show_selection_window()
{
  auto const picked = Select_customer(book, u8"");
  // A cancelled list gives the empty customer, and take_pick then gets an empty text.
  take_pick(picked.is_valid() ? picked.name : std::u8string());
}

Customer_display_and_input::Customer_display_and_input(int x, int y, int w, int h, Book const& book,
                                                       std::function<void()>* action)
    : Display_and_input_field_base(x, y, w, h, action)
{
  begin();
  customer_field = add_widget<customer_input_field>(x, y, w, h, book, &notifier).get();
  customer_field->hide();
  end();
}

std::u8string Customer_display_and_input::get_value() const { return customer_field->get_value(); }

void Customer_display_and_input::set_value(std::u8string const& text)
{
  customer_field->set_value(text);
  auto const customer = customer_field->get_interpreted_value();
  // For the shortcut "k6" of a customer Hansen the display shows Hansen, while the selection
  // field, and so get_value, keeps "k6".
  auto const shown = customer.is_valid() ? customer.name : customer_field->get_value();
  // While the user edits, the input stays: hidden under the user's hands it
  // could not get the focus back, and the label takes over when it leaves.
  if (is_input_shown())
    display->set_value(shown);
  else
    set_display_value(shown);
}

void Customer_display_and_input::reset()
{
  customer_field->reset();
  display->reset();
}

bool Customer_display_and_input::is_valid(std::u8string const&) const { return customer_field->is_valid(); }

bool Customer_display_and_input::is_valid() const { return customer_field->is_valid(); }

void Customer_display_and_input::color(unsigned colour_value)
{
  customer_field->color(colour_value);
  display->color(colour_value);
  display->redraw();
}

void Customer_display_and_input::notify()
{
  auto const customer = customer_field->get_interpreted_value();
  // Comes before the owner is told, so an owner that reads get_value then finds "Hansen" and not
  // the typed "k6".
  set_value(customer.is_valid() ? customer.name : customer_field->get_value());
  generic_input_field::notify();
}

void Customer_display_and_input::show_input_field(std::u8string const&)
{
  // FLTK gives the focus only to a visible widget, so the field is shown first.
  customer_field->show();
  customer_field->take_focus();
}

void Customer_display_and_input::hide_input_field() { customer_field->hide(); }

Customer Customer_display_and_input::get_interpreted_value() const
{
  return customer_field->get_interpreted_value();
}

}  // namespace quorix
