// Fields that name a customer by shortcut or name, in any Danish letter case
// and with blanks around: the selection field, whose "..." button and F2
// open the customer list, and the field that shows the chosen customer's
// name as a white label and becomes the selection field while the user
// edits it. A text that names no customer stays as typed and is not valid.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_gui_base/display_and_input_field_base.hpp"
#include "ravnbok_gui_base/selection_input_field.hpp"

namespace quorix {

class Book;

class customer_input_field : public selection_input_field {
public:
  // The book must outlive the field; its customers are read live.
  customer_input_field(int x, int y, int w, int h, Book const& book, std::function<void()>* action);

  using selection_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  // A pick puts the customer's name into the field and tells the owner.
  void show_selection_window() override;

  // A copy of the customer the text names; the empty customer when none.
  Customer get_interpreted_value() const;

private:
  Book const& book;
  Customers const& customers;
};

class Customer_display_and_input : public Display_and_input_field_base {
public:
  Customer_display_and_input(int x, int y, int w, int h, Book const& book, std::function<void()>* action);

  std::u8string get_value() const override;
  // The label shows the named customer's name, else the text itself.
  void set_value(std::u8string const& text) override;
  void reset() override;
  using Display_and_input_field_base::is_valid;
  // Whether the field's own text names a customer; the argument is not read.
  bool is_valid(std::u8string const& text) const override;
  bool is_valid() const override;
  using Display_and_input_field_base::colour;
  void color(unsigned colour_value) override;
  // A text that names a customer becomes the customer's name, then the
  // owner is told.
  void notify() override;
  void show_input_field(std::u8string const& text) override;
  void hide_input_field() override;

  Customer get_interpreted_value() const;
  customer_input_field& get_customer_field() const { return *customer_field; }

private:
  customer_input_field* customer_field = nullptr;
};

}  // namespace quorix
