/*
 * Checks the product list: the rules for shortcuts, the lookups, equality, and the
 * semicolon-separated file. Small helpers build products and parse text in memory. The file test
 * writes two products, one full and one nearly empty, pins the exact text and reads it back, then
 * feeds in shortened and faulty rows.
 */
#include "ravnbok_engine/product.hpp"

#include <sstream>

#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

// Takes a string and not a character because a letter such as ø is two bytes in UTF-8.
std::u8string repeated(std::u8string const& letter, int times)
{
  std::u8string text;
  for (int i = 0; i < times; ++i) text += letter;
  return text;
}

Product product(std::string uuid, std::u8string shortcut)
{
  Product p;
  p.uuid = std::move(uuid);
  p.shortcut = std::move(shortcut);
  return p;
}

std::vector<Product> read_text(std::string const& text)
{
  std::istringstream in(text);
  return read_products(in, 4);
}

}  // namespace

TEST(Product, shortcut_rules)
{
  std::vector<Product> const products = {product("u1", u8"Æblemost"), product("u2", u8"timer")};
  // Letter case is ignored for Danish letters too, so "æBLEMOST" clashes with "Æblemost".
  EXPECT_THROW_MSG(must_not_exist(products, product("u3", u8"æBLEMOST")), std::runtime_error,
                   "En vare med genvej \"æBLEMOST\" findes allerede.");
  // A leading blank makes it another shortcut, so this call must return without throwing.
  must_not_exist(products, product("u3", u8" timer"));
  auto nameless = product("u3", u8"");
  nameless.text = u8"Konsulenttimer";
  EXPECT_THROW_MSG(must_have_shortcut(nameless), std::runtime_error, "Varen skal have et navn");
  // The result is the position in the list, and only the uuid counts: the shortcut here is
  // another.
  EXPECT_EQ(must_exist_by_uuid(products, product("u2", u8"x")), 1u);
  EXPECT_EQ(find_by_shortcut(products, u8"ÆBLEMOST")->uuid, "u1");
  EXPECT_EQ(find_by_uuid(products, "u9"), products.end());
}

TEST(Product, equality_ignores_identity_and_reserved_fields)
{
  auto a = product("u1", u8"kaffe");
  a.unit_price = Money(12.5);
  auto b = a;
  b.uuid = "u2";
  b.more1 = u8"x";
  EXPECT_TRUE(a == b);
  b.account = Account_number(1010);
  EXPECT_TRUE(a != b);
}

TEST(Product, file_round_trip_and_format)
{
  auto full = product("u1", u8"Søs");
  // 13 characters and 243 letters make 256 characters, but 501 bytes, as each ø takes two.
  full.text = u8"\"Ærø\"; kaffe " + repeated(u8"ø", 243);
  full.unit_price = Money(-1234.5);
  full.unit = u8"stk.";
  full.account = Account_number(1010);
  full.vat_code = u8"S25";
  std::vector<Product> const products = {full, product("u2", u8"bare")};

  std::ostringstream out;
  out << products;
  auto const text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "\"uuid\";\"genvej\";\"tekst\";\"enhedspris\";\"enhed\";\"konto\";\"momskode\";\"mere1\";\"mere2\";"
            "\"mere3\";\"mere4\"\n");
  // Amounts are written the Danish way, a dot for thousands and a comma for decimals: -1234.5
  // becomes "-1.234,50".
  EXPECT_NE(text.find(";\"-1.234,50\";\"stk.\";\"1010\";\"S25\"\n"), std::string::npos);
  // The row has seven fields, up to "momskode", although the heading names eleven; empty reserved
  // fields at the end are left out.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "\"u2\";\"bare\";;;;;\n");

  auto const read = read_text(text);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], full);
  EXPECT_EQ(read[0].text, full.text);
  EXPECT_EQ(read[1], products[1]);
  EXPECT_TRUE(read[1].unit_price.empty());
  EXPECT_FALSE(read[1].has_account());

  // The first line is passed over as a heading whatever it holds, fields missing from a row stay
  // empty, and a blank line gives no product.
  auto const short_row = read_text("h\nu3;k;Kaffe\n\n");
  ASSERT_EQ(short_row.size(), 1u);
  EXPECT_EQ(short_row[0].text, u8"Kaffe");
  EXPECT_FALSE(short_row[0].has_unit());
  // A price that is not an amount stops the reading with an error; the row is not skipped.
  EXPECT_THROW_MSG(read_text("h\nu3;k;Kaffe;tolv\n"), std::invalid_argument, "\"tolv\" er ikke et gyldigt beløb");
}
