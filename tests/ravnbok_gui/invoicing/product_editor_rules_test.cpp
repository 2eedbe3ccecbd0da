/*
 * Runs the rules behind the product editor without opening a window: given a chart of accounts and
 * the contents of a form, may it be saved, and what should the editor show? The first test sends a
 * table of forms through check_product_form and compares the outcome field by field. The second
 * puts single accounts to account_type_question and reads the Danish text that comes back. Both
 * tests read the one small chart below, so a changed chart line can upset either of them.
 */
#include "ravnbok_gui/invoicing/product_editor_rules.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/ravnbok_gui/report_book.hpp"

using namespace quorix;

namespace {

Layout const& chart()
{
  // Static, so the chart is parsed once and the returned reference stays valid for both tests.
  static Layout const layout =
      report_test::chart("1000;Salg;i;;S\n1010;Salg uden moms;i\n1500;Overskrift;t\n1900;Resultat;si;;;1000\n"
                         "2000;Varekøb;o;;K\n5820;Bank;a\n6000;Moms;p\n");
  return layout;
}

Product_form form(char8_t const* account, char8_t const* vat_code = u8"")
{
  // The two flags describe the price: the first says the field is empty, the second that it holds
  // a valid amount. Here a valid price is filled in, so the rows built by form() turn on account
  // and VAT code alone.
  return {u8"timer", u8"Konsulenttimer", false, true, Account_number(std::u8string(account)), vat_code};
}

}  // namespace

TEST(Product_form_check, TheAccountMustBeAProperAccountAndTheVatCodeItsOwnOrNone)
{
  struct Case {
    char const* name;
    Product_form form;
    bool may_save;
    std::string account_name;
    std::optional<std::u8string> proposed;
    bool clear_vat;
    bool account_refused;
    bool vat_refused;
  };
  // In the proposed column std::nullopt means "leave the VAT field alone", while an empty string
  // is a real proposal of no code. Account 1010 has no code and so proposes the empty string;
  // account 1000 with S already typed proposes nothing.
  Case const cases[] = {
      {"income, code proposed", form(u8"1000"), true, "Salg", u8"S", false, false, false},
      {"income, own code", form(u8"1000", u8"S"), true, "Salg", std::nullopt, false, false, false},
      {"income, no VAT", form(u8"1000", u8"-"), true, "Salg", std::nullopt, false, false, false},
      {"income, another code", form(u8"1000", u8"K"), false, "Salg", std::nullopt, false, false, true},
      {"account without code", form(u8"1010"), true, "Salg uden moms", u8"", false, false, false},
      {"expense may be saved", form(u8"2000"), true, "Varekøb", u8"K", false, false, false},
      {"sum account", form(u8"1900", u8"S"), false, "", std::nullopt, false, true, false},
      {"text account", form(u8"1500"), false, "", std::nullopt, false, true, false},
      {"no account", form(u8"", u8"S"), false, "", std::nullopt, true, false, false},
      {"no shortcut", {u8"", u8"T", true, false, Account_number(1000), u8"S"}, false, "Salg", std::nullopt, false,
       false, false},
      {"no text", {u8"t", u8"", true, false, Account_number(1000), u8"S"}, false, "Salg", std::nullopt, false, false,
       false},
      {"empty price", {u8"t", u8"T", true, false, Account_number(1000), u8"S"}, true, "Salg", std::nullopt, false,
       false, false},
      {"bad price", {u8"t", u8"T", false, false, Account_number(1000), u8"S"}, false, "Salg", std::nullopt, false,
       false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const check = check_product_form(chart(), c.form);
    EXPECT_EQ(check.may_save, c.may_save);
    EXPECT_EQ(u8string_to_string(check.account_name), c.account_name);
    EXPECT_EQ(check.proposed_vat_code, c.proposed);
    EXPECT_EQ(check.clear_vat_code, c.clear_vat);
    EXPECT_EQ(check.account_refused, c.account_refused);
    EXPECT_EQ(check.vat_code_refused, c.vat_refused);
  }
}

TEST(Product_form_check, OnlyAnIncomeAccountGoesWithoutAQuestion)
{
  auto const question = [](long number) {
    // An empty optional means that no question is needed. It becomes "none", so each outcome can
    // be compared as a string.
    auto const q = account_type_question(chart().get_account_description(Account_number(number)));
    return q ? u8string_to_string(*q) : std::string("none");
  };
  EXPECT_EQ(question(1000), "none");
  EXPECT_EQ(question(2000), "Du har angivet, at indtægter ved salg af varen\n"
                            "skal posteres på konto 2000, \"Varekøb\".\n"
                            "Denne konto anvendes normalt til udgifter");
  EXPECT_EQ(question(5820), "Du har angivet, at indtægter ved salg af varen\n"
                            "skal posteres på konto 5820, \"Bank\".\n"
                            "Denne konto er en statuskonto");
  EXPECT_NE(question(6000).find("statuskonto"), std::string::npos);
}
