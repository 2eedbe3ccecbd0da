// The form of one product: shortcut, text, unit price, unit, income account
// and VAT code, checked as the user types. "&Gem" is open only for a product
// that may be saved, and writes it into the caller's product, which gets a
// uuid when it is new; closing in any other way leaves the product as it
// was. Storing it in the book is the caller's business.
#pragma once

#include <functional>
#include <string>

#include "quorix/money.hpp"
#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/vat_code_input_field.hpp"

namespace quorix {

class Book;
class Button;
class Label;

class Edit_product_dialogue : public Dialogue_window {
public:
  Edit_product_dialogue(Book const& book, std::u8string const& title, Product& product, bool read_only);
  ~Edit_product_dialogue() override;

  void field_update_handler();
  // Whether the product may be saved; marks the fields and opens or closes
  // "&Gem" accordingly, and fills in the account's name and VAT code.
  bool check();
  // Whether to go on with an account that is not an income account.
  bool check_account_type();
  void save();
  void cancel();

  any_input_field& shortcut_input() const { return *shortcut_field; }
  any_input_field& text_input() const { return *text_field; }
  any_input_field& unit_input() const { return *unit_field; }
  interpreted_input_field<Money>& price_input() const { return *price_field; }
  account_number_input_field& account_input() const { return *account_field; }
  vat_code_input_field& vat_code_input() const { return *vat_code_field; }
  Label& account_name_label() const { return *account_name; }
  // Null in the read-only form.
  Button* save_button() const { return save_widget; }

private:
  // The VAT code when the field holds "-" or a defined code, else empty.
  std::u8string vat_code() const;

  Book const& book;
  bool const read_only;
  Product& product;
  any_input_field* shortcut_field = nullptr;
  any_input_field* text_field = nullptr;
  any_input_field* unit_field = nullptr;
  interpreted_input_field<Money>* price_field = nullptr;
  account_number_input_field* account_field = nullptr;
  Label* account_name = nullptr;
  vat_code_input_field* vat_code_field = nullptr;
  Button* save_widget = nullptr;
  std::function<void()> field_update_action;
  std::function<void()> save_action;
  std::function<void()> cancel_action;
};

}  // namespace quorix
