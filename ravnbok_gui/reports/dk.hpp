// An amount on an account split into the two texts of a debit and a credit
// column: the magnitude on the side its sign gives, and a zero on the side
// where the account normally stands.
#pragma once

#include <string>

#include "quorix/money.hpp"

namespace quorix {

class Account_description;

struct DK {
  DK() = default;
  // An empty amount gives two empty texts.
  DK(Account_description const& account, Money amount);
  // Where the account is not in the chart (an invoice number), the caller
  // says on which side a zero stands.
  DK(bool zero_is_debit, Money amount);

  std::u8string debit;
  std::u8string credit;

  friend bool operator==(DK const&, DK const&) = default;
};

}  // namespace quorix
