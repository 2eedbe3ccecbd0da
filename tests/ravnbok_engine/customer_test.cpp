/*
 * Checks the customer register: identity, unique names, updating and the semicolon-separated file
 * form. A customer is compared by uuid alone, while the register also looks customers up by name
 * or shortcut through one shared set of keys. A new name or shortcut may therefore match neither
 * of another customer's two, with letter case and surrounding blanks ignored. The helpers build a
 * customer from these three fields and turn a register into the text it is written as.
 */
#include "ravnbok_engine/customer.hpp"

#include <sstream>

#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

Customer customer(std::string uuid, std::u8string shortcut, std::u8string name)
{
  Customer c;
  c.internal_uuid = std::move(uuid);
  c.shortcut = std::move(shortcut);
  c.name = std::move(name);
  return c;
}

std::string text_of(Customers const& customers)
{
  std::ostringstream out;
  out << customers;
  return out.str();
}

}  // namespace

TEST(Customer, identity_is_the_uuid_alone)
{
  auto const a = customer("3f2a", u8"AB", u8"Anders Bech");
  EXPECT_TRUE(a == customer("3f2a", u8"X", u8"Xenia"));
  EXPECT_FALSE(a < customer("3f2a", u8"X", u8"Xenia"));
  EXPECT_FALSE(customer("3f2a", u8"X", u8"Xenia") < a);
  EXPECT_TRUE(a != customer("3f2b", u8"AB", u8"Anders Bech"));
  EXPECT_TRUE(Customer() == Customer());
  // Ordering compares the uuid as it stands, letter case included: an empty uuid sorts first, and
  // "3F2A" sorts before "3f2a" since F comes before f in character order.
  EXPECT_TRUE(Customer() < a);
  EXPECT_TRUE(customer("3F2A", u8"", u8"") != a);
  EXPECT_TRUE(customer("3F2A", u8"", u8"") < a);

  auto b = a;
  b.phone = u8"12345678";
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a.fields_differ_from(b));
  EXPECT_FALSE(a.fields_differ_from(a));
}

TEST(Customers, names_and_shortcuts_are_unique_without_regard_to_danish_case)
{
  Customers customers;
  customers.add(customer("u1", u8"  ÆBL\t", u8" Æblegården ApS "));
  auto const stored = customers.from_uuid("u1");
  EXPECT_EQ(stored.shortcut, u8"ÆBL");
  EXPECT_EQ(stored.name, u8"Æblegården ApS");

  struct Refused {
    std::u8string shortcut;
    std::u8string name;
    std::string message;
  };
  // Clashes count across the two fields: the name "æbl" meets the stored shortcut "ÆBL", and the
  // shortcut "ÆBLEGÅRDEN APS" meets the stored name. The message shows the newcomer's text,
  // trimmed but in its own letter case.
  Refused const refused[] = {
      {u8"ny", u8"  æblegården aps ", "Kunde med navn eller genvej 'æblegården aps' findes allerede"},
      {u8"ny", u8"æbl", "Kunde med navn eller genvej 'æbl' findes allerede"},
      {u8"ÆBLEGÅRDEN APS", u8"Ny", "Kunde med navn eller genvej 'ÆBLEGÅRDEN APS' findes allerede"},
      {u8"ny", u8" \t ", "Kundenavn må ikke være tomt"},
      {u8"", u8"Ny", "Genvej må ikke være tom"},
  };
  for (auto const& r : refused) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(customers.add(customer("u2", r.shortcut, r.name)), std::runtime_error, r.message);
  }
  // A refused add must leave nothing behind, not even the uuid.
  EXPECT_FALSE(customers.uuid_exists("u2"));

  for (std::u8string const text : {u8"æbl", u8"ÆbL", u8"  æbl ", u8"ÆBLEGÅRDEN aps"})
    EXPECT_EQ(customers.from_name_or_shortcut(text).internal_uuid, "u1");
  EXPECT_FALSE(customers.from_name_or_shortcut(u8"æble").is_valid());
  EXPECT_FALSE(customers.name_or_shortcut_exists(u8"æble"));

  // Erasing must free the name and the shortcut too, otherwise the same pair under u2 would be
  // refused below.
  customers.erase_by_uuid("u1");
  EXPECT_TRUE(customers.empty());
  customers.add(customer("u2", u8"ÆBL", u8"Æblegården ApS"));
  EXPECT_EQ(customers.name_from_uuid("u2"), u8"Æblegården ApS");
}

TEST(Customers, update_keeps_its_own_name_and_shortcut)
{
  Customers customers;
  customers.add(customer("u1", u8"kbh", u8"Kbh"));  // one key for name and shortcut
  customers.add(customer("u2", u8"ode", u8"Odense Tømrer"));

  auto changed = customers.from_uuid("u2");
  changed.phone = u8"66 11 22 33";
  customers.update(changed);
  EXPECT_EQ(customers.from_name_or_shortcut(u8"ODE").phone, u8"66 11 22 33");

  // Just the letter case changes here, so the new name meets this customer's own key, which must
  // not count as a clash.
  auto renamed = customers.from_uuid("u1");
  renamed.name = u8"KBH";
  customers.update(renamed);
  renamed.name = u8"Odense Tømrer";
  EXPECT_THROW_MSG(customers.update(renamed), std::runtime_error,
                   "Kunde med navn eller genvej 'Odense Tømrer' findes allerede");
  // renamed still holds the name that was just refused, so erasing has to go by uuid and clear the
  // keys that are stored, not those of the argument.
  customers.erase(renamed);
  EXPECT_FALSE(customers.name_or_shortcut_exists(u8"kbh"));
  EXPECT_EQ(customers.get_all().size(), 1u);
  EXPECT_EQ(customers.front().internal_uuid, "u2");
}

TEST(Customers, file_round_trip_and_format)
{
  Customers customers;
  auto full = customer("b-uuid", u8"Søs", u8"\"Søren\"; Ærø & Co");
  full.email = u8"s@ærø.dk";
  full.address1 = std::u8string(256, u8'x');
  full.note2 = u8"a;b;\"c\"";
  customers.add(full);
  // Added last but written first: rows come out in uuid order, "a-uuid" before "b-uuid".
  customers.add(customer("a-uuid", u8"å", u8"Åbo"));

  auto const text = text_of(customers);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "\"uuid\";\"genvej\";\"navn\";\"email\";\"telefon\";\"adresse1\";\"adresse2\";\"adresse3\";"
            "\"adresse4\";\"cvr\";\"note1\";\"note2\";\"mere3\";\"mere4\"");
  auto const first_row = text.find('\n') + 1;
  EXPECT_EQ(text.substr(first_row, text.find('\n', first_row) + 1 - first_row), "\"a-uuid\";\"å\";\"Åbo\";;;;;;;;;\n");

  std::istringstream in(text);
  auto const read = read_customers(in, 4);
  ASSERT_EQ(read.get_all().size(), 2u);
  // Comparing with == would pass on equal uuids alone, so the other fields are compared here.
  EXPECT_FALSE(read.from_uuid("b-uuid").fields_differ_from(full));
  EXPECT_EQ(text_of(read), text);
}

TEST(Customers, bad_rows_name_their_line)
{
  struct Case {
    std::string file;
    std::string message;
  };
  Case const cases[] = {
      {"uuid;genvej;navn\n\nu1;k;\n", "Fejl ved behandling af linie 3 af kundeliste: Kundenavn må ikke være tomt"},
      {"uuid;genvej;navn\nu1;k;A\nu2;K;B\n",
       "Fejl ved behandling af linie 3 af kundeliste: Kunde med navn eller genvej 'K' findes allerede"},
      {"uuid;genvej;navn\n;k;A\n", "Fejl ved behandling af linie 2 af kundeliste: Kunden mangler uuid"},
      {"uuid;genvej;navn\nu1;k;A\nu1;l;B\n",
       "Fejl ved behandling af linie 3 af kundeliste: Kunde med uuid 'u1' findes allerede"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file);
    std::istringstream in(c.file);
    EXPECT_THROW_MSG(read_customers(in, 4), std::runtime_error, c.message);
  }
}
