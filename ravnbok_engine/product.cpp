/*
 * Reads, writes, compares and looks up the products of a book, and enforces the rules of the
 * product list. A row from the CSV file becomes a product by column position, and the same
 * positions are used when the list is written back. The lookups are linear searches that give an
 * iterator, and the must functions turn their results into exceptions. They only check: the caller
 * makes the change to the list afterwards.
 */
#include "ravnbok_engine/product.hpp"

#include <algorithm>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "quorix/uuid_generator.hpp"

namespace quorix {

// The column numbers must agree with the order in heading() and to_fields(); a column moved in one
// of them has to be moved in all three.
Product::Product(std::vector<std::u8string> const& fields)
    : uuid(u8string_to_string(csv::get_field(fields, 0))),
      shortcut(csv::get_field(fields, 1)),
      text(csv::get_field(fields, 2)),
      unit_price(std::u8string_view(csv::get_field(fields, 3))),
      unit(csv::get_field(fields, 4)),
      account(csv::get_field(fields, 5)),
      vat_code(csv::get_field(fields, 6)),
      more1(csv::get_field(fields, 7)),
      more2(csv::get_field(fields, 8)),
      more3(csv::get_field(fields, 9)),
      more4(csv::get_field(fields, 10))
{
}

void Product::assign_uuid() { uuid = UUID_generator::generate(); }

std::vector<std::u8string> Product::heading()
{
  return {u8"uuid",     u8"genvej", u8"tekst", u8"enhedspris", u8"enhed", u8"konto",
          u8"momskode", u8"mere1",  u8"mere2", u8"mere3",      u8"mere4"};
}

// Gives seven fields, uuid to vat_code, under a heading of eleven names.
std::vector<std::u8string> Product::to_fields() const
{
  return {string_to_u8string(uuid), shortcut, text, unit_price.to_u8string(true), unit, account.to_u8string(),
          vat_code};
}

bool operator==(Product const& a, Product const& b)
{
  return a.shortcut == b.shortcut && a.text == b.text && a.unit_price == b.unit_price && a.unit == b.unit &&
         a.account == b.account && a.vat_code == b.vat_code;
}

bool operator!=(Product const& a, Product const& b) { return !(a == b); }

std::vector<Product>::const_iterator find_by_shortcut(std::vector<Product> const& products,
                                                      std::u8string const& shortcut)
{
  // The key is lowered once, outside the search; a search for "SKRUE" finds the shortcut "skrue".
  // With duplicates the first in the list wins.
  auto const key = danish_locale::to_lower(shortcut);
  return std::find_if(products.begin(), products.end(),
                      [&](Product const& p) { return danish_locale::to_lower(p.shortcut) == key; });
}

std::vector<Product>::const_iterator find_by_uuid(std::vector<Product> const& products, std::string const& uuid)
{
  return std::find_if(products.begin(), products.end(), [&](Product const& p) { return p.uuid == uuid; });
}

std::vector<Product>::iterator find_by_uuid(std::vector<Product>& products, std::string const& uuid)
{
  return std::find_if(products.begin(), products.end(), [&](Product const& p) { return p.uuid == uuid; });
}

std::ostream& operator<<(std::ostream& out, std::vector<Product> const& products)
{
  csv::Writer writer(out, Product::heading(), csv::danish_traits());
  // Stops at the first row that fails; the rows before it have already gone to the stream.
  for (auto const& product : products)
    if (!writer.put(product.to_fields())) throw std::runtime_error("Skrivefejl");
  return out;
}

std::vector<Product> read_products(std::istream& in, int /*file_version*/)
{
  std::vector<Product> products;
  csv::Reader reader(in, true, csv::auto_traits());
  csv::for_each_row(reader, "Læsefejl", [&](csv::Row const& row, int) { products.emplace_back(row.to_strings()); });
  return products;
}

void must_have_shortcut(Product const& product)
{
  if (product.shortcut.empty()) throw std::runtime_error("Varen skal have et navn");
}

// A product already in the list matches itself, so this suits a product that is about to be added,
// not one compared with its own old entry.
void must_not_exist_by_shortcut(std::vector<Product> const& products, Product const& product)
{
  if (find_by_shortcut(products, product.shortcut) != products.end())
    throw std::runtime_error(composer() << "En vare med genvej \"" << product.shortcut << "\" findes allerede.");
}

void must_not_exist_by_uuid(std::vector<Product> const& products, Product const& product)
{
  if (find_by_uuid(products, product.uuid) != products.end())
    internal_error("Intern fejl: vare med dette uuid findes allerede");
}

void must_not_exist(std::vector<Product> const& products, Product const& product)
{
  // The shortcut goes first, since that clash is the user's to mend and has a message made for the
  // user.
  must_not_exist_by_shortcut(products, product);
  must_not_exist_by_uuid(products, product);
}

// Gives an index and not an iterator, as an index still holds after the vector has reallocated. A
// product found third in the list gives 2.
std::vector<Product>::size_type must_exist_by_uuid(std::vector<Product> const& products, Product const& product)
{
  auto const found = find_by_uuid(products, product.uuid);
  if (found == products.end()) internal_error("Intern fejl: vare ikke fundet");
  return static_cast<std::vector<Product>::size_type>(found - products.begin());
}

}  // namespace quorix
