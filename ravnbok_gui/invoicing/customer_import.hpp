// Reading customers from a CSV file that the user picks: a heading line,
// then one customer a line with the columns A to K (shortcut, name, e-mail,
// telephone, four address lines, CVR number, two notes). A line whose name
// or shortcut is already taken is skipped and reported; any other fault
// refuses the whole file, naming its line, so that all or none is added.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

#include "ravnbok_engine/customer.hpp"

namespace quorix {

struct Customer_import {
  // The new customers, each with a uuid of its own, for Book::add_customers.
  Customers customers;
  // One message of two lines for each line skipped; empty when none was.
  std::u8string skipped;
};

// Far more than a customer's eleven fields of at most 256 characters take.
inline constexpr std::size_t max_line_characters = 4096;

// Lines are counted from 1 for the heading. The file must be UTF-8 text
// whose lines hold at most max_line_characters characters. Throws
// std::runtime_error with a Danish text.
Customer_import read_customer_import(std::istream& in, Customers const& existing);
Customer_import read_customer_import(std::filesystem::path const& file, Customers const& existing);

}  // namespace quorix
