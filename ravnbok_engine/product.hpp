// The goods and services of a book's debtor module, from which invoice lines
// are made: text, unit, unit price, income account and VAT code, identified
// inside by a uuid and by the user by a shortcut unique in Danish case. The
// book keeps them as a list in the order they were added.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

struct Product {
  Product() = default;
  // A "varer.csv" row; an unreadable price throws std::invalid_argument, an
  // unreadable account gives an invalid one.
  explicit Product(std::vector<std::u8string> const& fields);

  void assign_uuid();
  bool empty() const { return uuid.empty() || shortcut.empty(); }
  bool is_valid() const { return !empty(); }
  bool has_account() const { return account.is_valid(); }
  bool has_unit() const { return !unit.empty(); }

  static std::vector<std::u8string> heading();
  // The reserved fields are read, never written.
  std::vector<std::u8string> to_fields() const;

  std::string uuid;
  std::u8string shortcut;
  std::u8string text;
  Money unit_price;  // VAT excluded; may be empty
  std::u8string unit;
  Account_number account;
  std::u8string vat_code;
  std::u8string more1;
  std::u8string more2;
  std::u8string more3;
  std::u8string more4;
};

// What an invoice line takes from a product; uuid and reserved fields do not
// count.
bool operator==(Product const& a, Product const& b);
bool operator!=(Product const& a, Product const& b);

// The shortcut compared in Danish lower case, untrimmed; end() when none.
std::vector<Product>::const_iterator find_by_shortcut(std::vector<Product> const& products,
                                                      std::u8string const& shortcut);
std::vector<Product>::const_iterator find_by_uuid(std::vector<Product> const& products, std::string const& uuid);
std::vector<Product>::iterator find_by_uuid(std::vector<Product>& products, std::string const& uuid);

std::ostream& operator<<(std::ostream& out, std::vector<Product> const& products);
std::vector<Product> read_products(std::istream& in, int file_version);

// The rules a product list keeps when products are added, changed or removed.
// The shortcut rules throw std::runtime_error; a uuid that is or is not in the
// list against the caller's belief is an internal error.
void must_have_shortcut(Product const& product);
void must_not_exist_by_shortcut(std::vector<Product> const& products, Product const& product);
void must_not_exist_by_uuid(std::vector<Product> const& products, Product const& product);
void must_not_exist(std::vector<Product> const& products, Product const& product);
std::vector<Product>::size_type must_exist_by_uuid(std::vector<Product> const& products, Product const& product);

}  // namespace quorix
