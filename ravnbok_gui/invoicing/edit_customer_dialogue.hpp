// The form of one customer's fields, for a new customer, an existing one or
// only for looking. It never changes the book: "&Gem" checks the input and
// writes it into the caller's customer, which gets a uuid when it is new;
// cancelling empties the caller's customer, so that the caller does nothing.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

class Book;

class Edit_customer_dialogue : public Dialogue_window {
public:
  static constexpr std::size_t field_count = 11;

  Edit_customer_dialogue(Book const& book, std::u8string const& title, Customer& customer, bool show_only = true);
  ~Edit_customer_dialogue() override;

  void save();
  void cancel();

  // Genvej, Navn, Email, Telefon, Adresse 1 to 4, cvr, note1, note2.
  any_input_field& field(std::size_t index) const { return *fields.at(index); }

private:
  // The customer's text fields in the form's order.
  static std::array<std::u8string Customer::*, field_count> const members;

  Book const& book;
  Customer& customer;
  Customer const starting;
  bool const show_only;
  std::array<any_input_field*, field_count> fields{};
  std::function<void()> save_action;
  std::function<void()> cancel_action;
};

}  // namespace quorix
