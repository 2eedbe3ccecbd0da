/*
 * Converts customer records to and from csv rows and keeps them in a register of two maps: one
 * from uuid to the whole record, one from lower-cased name or shortcut to uuid. Reading builds a
 * record from each row and adds it; adding and updating share one routine that trims, checks and
 * then changes both maps, and erasing clears both. Lookups by text find the uuid first and fetch
 * the record with it. The maps must agree: the lower-cased name and shortcut of each stored
 * customer lead to its uuid.
 */
#include "ravnbok_engine/customer.hpp"

#include <array>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/normalize.hpp"
#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/uuid_generator.hpp"

namespace quorix {

namespace {

// The thirteen text fields in column order, for the operations that treat
// them alike.
template <typename C>
auto text_fields(C& c)
{
  // The order is that of csv columns 1 to 13, since the constructor numbers the fields by their
  // place here; moving one would read files into the wrong members. The pointers reach into c,
  // which must outlive the array.
  return std::array{&c.shortcut, &c.name,  &c.email, &c.phone, &c.address1, &c.address2, &c.address3,
                    &c.address4, &c.cvr,   &c.note1, &c.note2, &c.more3,    &c.more4};
}

Customer trimmed(Customer customer)
{
  // Works on the by-value copy, so the caller's record keeps its blanks. The uuid is not among
  // these fields and is stored untrimmed.
  for (auto* field : text_fields(customer)) *field = sanitize::trim(*field);
  return customer;
}

}  // namespace

Customer::Customer(std::vector<std::u8string> const& fields)
    : internal_uuid(u8string_to_string(csv::get_field(fields, 0)))
{
  // Column 0 is the uuid, so shortcut takes 1, name 2 and so on up to more4 at 13.
  long index = 1;
  for (auto* field : text_fields(*this)) *field = csv::get_field(fields, index++);
}

void Customer::assign_uuid() { internal_uuid = UUID_generator::generate(); }

std::vector<std::u8string> Customer::heading()
{
  return {u8"uuid",     u8"genvej",   u8"navn",     u8"email", u8"telefon", u8"adresse1", u8"adresse2",
          u8"adresse3", u8"adresse4", u8"cvr",      u8"note1", u8"note2",   u8"mere3",    u8"mere4"};
}

std::vector<std::u8string> Customer::to_fields() const
{
  // Twelve values in heading order. A register that is written and read again therefore has more3
  // and more4 empty.
  return {string_to_u8string(internal_uuid), shortcut, name, email, phone, address1, address2, address3, address4,
          cvr, note1, note2};
}

bool Customer::fields_differ_from(Customer const& other) const
{
  // Unlike operator==, which calls two versions of one customer equal, this finds an edit, even
  // one of letter case or in the reserved fields.
  if (internal_uuid != other.internal_uuid) return true;
  auto const mine = text_fields(*this);
  auto const theirs = text_fields(other);
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (*mine[i] != *theirs[i]) return true;
  return false;
}

bool operator==(Customer const& a, Customer const& b) { return a.internal_uuid == b.internal_uuid; }
bool operator!=(Customer const& a, Customer const& b) { return !(a == b); }
bool operator<(Customer const& a, Customer const& b) { return a.internal_uuid < b.internal_uuid; }

void Customers::add(Customer const& customer) { add_or_update(customer, false); }

void Customers::update(Customer const& customer) { add_or_update(customer, true); }

void Customers::add_or_update(Customer const& customer, bool update_existing)
{
  oops::precondition(customer.is_valid(), "add_or_update", "customer.is_valid()");
  oops::precondition(update_existing ? uuid_exists(customer.internal_uuid) : !uuid_exists(customer.internal_uuid),
                     "add_or_update",
                     "update_existing ? uuid_exists(customer.internal_uuid) : !uuid_exists(customer.internal_uuid)");

  // Keys are made from trimmed text, so " Hansen " and "hansen" count as the same name. The
  // refusals come before the first change to either map, so a refused customer leaves the register
  // as it was.
  Customer const normalized = trimmed(customer);
  auto const name_key = danish_locale::to_lower(normalized.name);
  auto const shortcut_key = danish_locale::to_lower(normalized.shortcut);

  if (normalized.name.empty()) throw std::runtime_error("Kundenavn må ikke være tomt");
  if (normalized.shortcut.empty()) throw std::runtime_error("Genvej må ikke være tom");
  auto const check_free = [&](std::u8string const& key, std::u8string const& text) {
    auto const found = name_to_uuid.find(key);
    // An update may meet its own keys: a customer "Ab" with shortcut "cd" can become "CD" with
    // shortcut "ab", since both hits carry its own uuid. When adding, a hit refuses the customer
    // whoever holds it.
    if (found != name_to_uuid.end() && !(update_existing && found->second == normalized.internal_uuid))
      throw std::runtime_error(composer() << "Kunde med navn eller genvej '" << text << "' findes allerede");
  };
  check_free(name_key, normalized.name);
  check_free(shortcut_key, normalized.shortcut);

  if (update_existing) {
    auto const stored = uuid_to_customer.find(normalized.internal_uuid);
    oops::consistency_check(stored != uuid_to_customer.end(), "add_or_update",
                            "uuid_to_customer.contains(normalized.internal_uuid)");
    auto const old_locase_name = danish_locale::to_lower(stored->second.name);
    auto const old_locase_shortcut = danish_locale::to_lower(stored->second.shortcut);
    // Both keys are checked before either is erased: a name and a shortcut that lower to the same
    // text share one entry, which the first erase removes.
    oops::consistency_check(name_to_uuid.contains(old_locase_name), "add_or_update",
                            "name_to_uuid.contains ( old_locase_name )");
    oops::consistency_check(name_to_uuid.contains(old_locase_shortcut), "add_or_update",
                            "name_to_uuid.contains ( old_locase_shortcut )");
    // The old keys go before the new ones are set. When a name changes in letter case alone, both
    // keys are equal, and erasing last would drop the new entry.
    name_to_uuid.erase(old_locase_name);
    name_to_uuid.erase(old_locase_shortcut);
  }

  name_to_uuid[name_key] = normalized.internal_uuid;
  name_to_uuid[shortcut_key] = normalized.internal_uuid;
  uuid_to_customer[normalized.internal_uuid] = normalized;
}

void Customers::erase(Customer const& customer) { erase_by_uuid(customer.internal_uuid); }

void Customers::erase_by_uuid(std::string const& uuid)
{
  oops::precondition(uuid_exists(uuid), "erase_by_uuid", "uuid_exists ( uuid )");
  // The keys come from the stored record, as the caller's copy may have been edited since. The
  // record itself goes last because its name and shortcut are needed until then.
  auto const stored = uuid_to_customer.find(uuid);
  name_to_uuid.erase(danish_locale::to_lower(stored->second.name));
  name_to_uuid.erase(danish_locale::to_lower(stored->second.shortcut));
  uuid_to_customer.erase(stored);
}

bool Customers::uuid_exists(std::string const& uuid) const { return uuid_to_customer.contains(uuid); }

bool Customers::name_or_shortcut_exists(std::u8string const& text) const
{
  return name_to_uuid.contains(normalize::trimmed_lowercase(text));
}

Customer Customers::from_name_or_shortcut(std::u8string const& text) const
{
  // Finds a customer only if this folding gives the same text as the one add_or_update used for
  // the key.
  auto const found = name_to_uuid.find(normalize::trimmed_lowercase(text));
  return found == name_to_uuid.end() ? Customer() : from_uuid(found->second);
}

Customer Customers::from_uuid(std::string const& uuid) const
{
  auto const found = uuid_to_customer.find(uuid);
  return found == uuid_to_customer.end() ? Customer() : found->second;
}

std::u8string Customers::name_from_uuid(std::string const& uuid) const
{
  auto const* const name = name_of_uuid(uuid);
  return name == nullptr ? std::u8string() : *name;
}

std::u8string const* Customers::name_of_uuid(std::string const& uuid) const
{
  auto const found = uuid_to_customer.find(uuid);
  // Points into the map's own record. It holds until that customer is erased; an update assigns in
  // place, so the pointer then shows the new name.
  return found == uuid_to_customer.end() ? nullptr : &found->second.name;
}

std::vector<Customer> Customers::get_all() const
{
  std::vector<Customer> all;
  all.reserve(uuid_to_customer.size());
  for (auto const& [uuid, customer] : uuid_to_customer) all.push_back(customer);
  return all;
}

// The customer whose uuid sorts first as a string; an empty register gives an invalid customer.
Customer Customers::front() const { return empty() ? Customer() : uuid_to_customer.begin()->second; }

std::ostream& operator<<(std::ostream& out, Customers const& customers)
{
  csv::Writer writer(out, Customer::heading(), csv::danish_traits());
  for (auto const& customer : customers.get_all())
    if (!writer.put(customer.to_fields())) throw std::runtime_error("Skrivefejl");
  return out;
}

Customers read_customers(std::istream& in, int /*file_version*/)
{
  Customers customers;
  csv::Reader reader(in, true, csv::auto_traits());
  csv::for_each_row(reader, "Læsefejl", {"Fejl ved behandling af linie ", " af kundeliste: "},
                    [&](csv::Row const& row, int) {
    Customer const customer(row.to_strings());
    // A row without an identity, or with one already read, would break the
    // register's preconditions: refused as bad input, never fatal.
    if (!customer.is_valid()) throw std::runtime_error("Kunden mangler uuid");
    if (customers.uuid_exists(customer.internal_uuid))
      throw std::runtime_error(composer() << "Kunde med uuid '" << customer.internal_uuid << "' findes allerede");
    // The row can still be refused here, for an empty name or shortcut or for one that an earlier
    // row holds. Of two clashing customers it is thus the later one that fails.
    customers.add(customer);
  });
  return customers;
}

}  // namespace quorix
