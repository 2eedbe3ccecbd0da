// The product editor's checks without its widgets: whether the typed product
// may be saved, what the form shows beside the account, which fields it
// marks, and the question asked before a product's sales go to an account
// that is not an income account. A product's VAT code is "-" (sold without
// VAT) or its income account's own code.
#pragma once

#include <optional>
#include <string>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

class Layout;

// What the form's fields hold, each as its field reads it.
struct Product_form {
  std::u8string shortcut;
  std::u8string text;
  // The unit price field: empty, or whether its text is an amount.
  bool price_empty = true;
  bool price_valid = false;
  // Invalid when the text names no account of the chart.
  Account_number account;
  // The code when the field holds "-" or a defined code, else empty.
  std::u8string vat_code;
};

struct Product_form_check {
  bool may_save = false;
  // The name beside the account field; empty when it names no account.
  std::u8string account_name;
  // The account names no account: the VAT code field is emptied.
  bool clear_vat_code = false;
  // The account's own code, for an empty or unknown VAT code.
  std::optional<std::u8string> proposed_vat_code;
  // Marked in the error colour: a sum or text account, and a VAT code
  // other than "-" and the account's.
  bool account_refused = false;
  bool vat_code_refused = false;
};

Product_form_check check_product_form(Layout const& chart, Product_form const& form);

// Empty for an income account; else the question, whose second answer
// ("&Ja, det er meningen") saves all the same.
std::optional<std::u8string> account_type_question(Account_description const& account);

}  // namespace quorix
