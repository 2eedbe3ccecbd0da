// The account editor's form without its widgets: what the form shows of an
// account and which of its fields the account's type locks, and the checks
// that turn the typed texts into an account for the book, each naming the
// field the user must mend. The chart's own rules (Account_description) and
// the book's (Book::add_account, update_account) apply after these.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/account_type.hpp"

namespace quorix {

class ERST_layout;

// The long Danish name, as the type choice lists it.
std::u8string to_nice_string(Account_type type);
// The choice's positions 0..9 are the types' values; any other position
// throws std::runtime_error.
Account_type account_type_from_index(int index);
inline constexpr int account_type_count = 10;

// What the form's fields hold, as typed.
struct Account_form {
  std::u8string number;
  std::u8string name;
  int type_index = 0;
  std::u8string shortcuts;  // joined by ";"
  std::u8string vat_code;
  std::u8string sum_from;
  bool show_balance = false;
  std::u8string erst_number;
  std::u8string erst_name;  // shown beside the number, never read back
};

// Which fields may be edited. Set once when the form is built: choosing
// another type afterwards does not change them.
struct Account_form_access {
  bool number = true;
  bool shortcuts = true;
  bool vat_code = true;
  bool sum_from = true;
  bool show_balance = true;
  std::array<bool, account_type_count> types{true, true, true, true, true, true, true, true, true, true};
};

struct Account_form_setup {
  Account_form form;
  Account_form_access access;
};

// A new account (an invalid description): everything empty and open, type
// income. An existing account: its values, its number locked, and each field
// its type cannot hold locked and empty; without the permission to change
// types only its own type is offered.
Account_form_setup account_form_setup(Account_description const& account, bool allow_type_change,
                                      ERST_layout const& erst);

// The field a refusal names, which then takes the keyboard focus.
enum class Account_field { none, number, name, type, shortcuts, vat_code, sum_from, show_balance, erst_number };

class Account_form_error : public std::runtime_error {
public:
  Account_form_error(std::string const& message, Account_field field) : std::runtime_error(message), field(field) {}

  Account_field field;
};

// The checks of saving, field by field in the form's order; the first
// refusal throws Account_form_error with its field (none where no single
// field is to blame). The chart's rules refuse with std::runtime_error.
Account_description account_from_form(Account_form const& form, ERST_layout const& erst);

}  // namespace quorix
