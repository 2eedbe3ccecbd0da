/*
 * Splits an amount into a debit or a credit text, testing empty first, then zero, whose side the
 * account gives, and the sign last.
 */
#include "ravnbok_gui/reports/dk.hpp"

#include "ravnbok_engine/account_description.hpp"

namespace quorix {

DK::DK(Account_description const& account, Money amount) : DK(account.is_debit_account(), amount) {}

DK::DK(bool zero_is_debit, Money amount)
{
  if (amount.empty()) return;
  if (amount.is_null()) {
    (zero_is_debit ? debit : credit) = amount.to_u8string(true);
    return;
  }
  (amount.is_debit() ? debit : credit) = amount.to_u8string_unsigned();
}

}  // namespace quorix
