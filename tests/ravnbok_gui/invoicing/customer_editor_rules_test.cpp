#include "ravnbok_gui/invoicing/customer_editor_rules.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace quorix;

namespace {

Customer customer(std::u8string const& shortcut, std::u8string const& name)
{
  Customer c;
  c.assign_uuid();
  c.shortcut = shortcut;
  c.name = name;
  return c;
}

struct Customer_editor_rules : testing::Test {
  Customer_editor_rules()
  {
    customers.add(ravn);
    customers.add(krage);
  }

  // What the user typed, starting from the customer.
  static Customer typed(Customer c, std::u8string const& shortcut, std::u8string const& name)
  {
    c.shortcut = shortcut;
    c.name = name;
    return c;
  }

  Customer const ravn = customer(u8"ravn", u8"Ravn & Søn ApS");
  Customer const krage = customer(u8"krage", u8"Krage I/S");
  Customers customers;
};

TEST_F(Customer_editor_rules, EmptyFieldsAndAnotherCustomersNamesKeepTheEditorOpen)
{
  Customer const fresh;
  struct Case {
    Customer const* starting;
    std::u8string shortcut;
    std::u8string name;
    std::optional<std::u8string> refusal;
  };
  Case const cases[] = {
      {&fresh, u8"", u8"", u8"Feltet 'Genvej' må ikke være tomt"},
      {&fresh, u8"due", u8"", u8"Feltet 'Navn' må ikke være tomt"},
      {&fresh, u8"due", u8"Due A/S", std::nullopt},
      // Another customer's shortcut as a name, in any letter case.
      {&fresh, u8"due", u8"KRAGE", u8"Kunde med navn eller genvej 'KRAGE' findes allerede"},
      {&fresh, u8"Krage I/s", u8"Due A/S", u8"Kunde med navn eller genvej 'Krage I/s' findes allerede"},
      // Unchanged name and shortcut never clash with the customer itself.
      {&ravn, u8"ravn", u8"Ravn & Søn ApS", std::nullopt},
      {&ravn, u8"ravn", u8"Krage I/S", u8"Kunde med navn eller genvej 'Krage I/S' findes allerede"},
      {&ravn, u8"krage", u8"Ravn & Søn ApS", u8"Kunde med navn eller genvej 'krage' findes allerede"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.shortcut.begin(), c.shortcut.end()) + "/" + std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(customer_save_refusal(customers, *c.starting, typed(*c.starting, c.shortcut, c.name)), c.refusal);
  }
}

TEST_F(Customer_editor_rules, ACustomersOwnNameMayChangeLetterCase)
{
  // The register holds "ravn & søn aps" for this very customer; that is no
  // clash, and the book's update accepts the new spelling.
  EXPECT_EQ(customer_save_refusal(customers, ravn, typed(ravn, u8"RAVN", u8"RAVN & SØN APS")), std::nullopt);
  auto register_copy = customers;
  register_copy.update(typed(ravn, u8"RAVN", u8"RAVN & SØN APS"));
  EXPECT_EQ(register_copy.from_uuid(ravn.internal_uuid).name, u8"RAVN & SØN APS");
}

}  // namespace
