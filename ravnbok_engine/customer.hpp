// The customers of a book's debtor module: one record of text fields per
// customer with a random identity, and the register that keeps every name and
// shortcut unique without regard to Danish letter case. Invoices refer to a
// customer by identity only, so names may change freely.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quorix {

struct Customer {
  Customer() = default;
  // Field i of a "kunder.csv" row is member i; missing fields stay empty.
  explicit Customer(std::vector<std::u8string> const& fields);

  void assign_uuid();
  bool is_valid() const { return !internal_uuid.empty(); }

  static std::vector<std::u8string> heading();
  // The reserved fields are read, never written.
  std::vector<std::u8string> to_fields() const;

  // Any field differs, compared exactly.
  bool fields_differ_from(Customer const& other) const;

  std::string internal_uuid;
  std::u8string shortcut;
  std::u8string name;
  std::u8string email;
  std::u8string phone;
  std::u8string address1;
  std::u8string address2;
  std::u8string address3;
  std::u8string address4;
  std::u8string cvr;
  std::u8string note1;
  std::u8string note2;
  std::u8string more3;
  std::u8string more4;
};

// Identity is the uuid alone: a customer stays the same customer whatever
// else is edited.
bool operator==(Customer const& a, Customer const& b);
bool operator!=(Customer const& a, Customer const& b);
bool operator<(Customer const& a, Customer const& b);

class Customers {
public:
  // Both refuse an empty name or shortcut and a name or shortcut that is
  // another customer's, with std::runtime_error; stored fields are trimmed.
  void add(Customer const& customer);
  void update(Customer const& customer);
  void add_or_update(Customer const& customer, bool update_existing);
  void erase(Customer const& customer);
  void erase_by_uuid(std::string const& uuid);

  bool uuid_exists(std::string const& uuid) const;
  bool name_or_shortcut_exists(std::u8string const& text) const;
  // Lookups ignore blanks around the text and Danish letter case; no match
  // gives an invalid customer.
  Customer from_name_or_shortcut(std::u8string const& text) const;
  Customer from_uuid(std::string const& uuid) const;
  std::u8string name_from_uuid(std::string const& uuid) const;
  // The name itself, null for no such customer: for a list that copies each
  // name many times over.
  std::u8string const* name_of_uuid(std::string const& uuid) const;

  // In uuid order, the register's order everywhere.
  std::vector<Customer> get_all() const;
  Customer front() const;
  bool empty() const { return uuid_to_customer.empty(); }

private:
  std::map<std::u8string, std::string> name_to_uuid;
  std::map<std::string, Customer> uuid_to_customer;
};

std::ostream& operator<<(std::ostream& out, Customers const& customers);
Customers read_customers(std::istream& in, int file_version);

}  // namespace quorix
