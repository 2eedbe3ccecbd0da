/*
 * Judges the typed product in steps: the account must be valid, then a proper account of the
 * chart, and only then is the VAT code compared with the account's own. The later steps can
 * withdraw may_save but never grant it.
 */
#include "ravnbok_gui/invoicing/product_editor_rules.hpp"

#include "quorix/composer.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {

Product_form_check check_product_form(Layout const& chart, Product_form const& form)
{
  Product_form_check check;
  check.may_save = !form.shortcut.empty() && !form.text.empty() && (form.price_empty || form.price_valid) &&
                   form.account.is_valid();
  if (!form.account.is_valid()) {
    check.clear_vat_code = true;
    check.may_save = false;
    // Returns before the chart is asked, since there is no account to look up.
    return check;
  }
  auto const account = chart.get_account_description(form.account);
  if (!account.is_proper_account()) {
    check.account_refused = true;
    check.may_save = false;
    return check;
  }
  check.account_name = account.get_account_name();
  // An empty code does not stop saving: it only brings a proposal. If the account has "A", then
  // "-" and "A" pass while "B" is refused.
  if (form.vat_code.empty()) {
    check.proposed_vat_code = account.get_vat_code();
  } else if (form.vat_code != u8"-" && form.vat_code != account.get_vat_code()) {
    check.vat_code_refused = true;
    check.may_save = false;
  }
  return check;
}

std::optional<std::u8string> account_type_question(Account_description const& account)
{
  if (account.is_income_account()) return std::nullopt;
  return composer() << "Du har angivet, at indtægter ved salg af varen\n"
                    << "skal posteres på konto " << account.get_account_number() << ", \""
                    << account.get_account_name() << "\".\n"
                    << (account.is_balance_sheet_account() ? "Denne konto er en statuskonto"
                                                           : "Denne konto anvendes normalt til udgifter");
}

}  // namespace quorix
