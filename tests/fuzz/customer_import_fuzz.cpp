// Any bytes as a customer file picked by the user. Nothing may crash; the
// file is refused with a Danish text, or every customer read has a uuid, a
// name and a shortcut that no other customer, old or new, has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quorix/danish_locale.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_gui/invoicing/customer_import.hpp"

namespace {

void discard(std::string const&, quorix::logging::severity_level) {}

quorix::Customers existing()
{
  quorix::Customer ravn;
  ravn.assign_uuid();
  ravn.shortcut = u8"ravn";
  ravn.name = u8"Ravn & Søn ApS";
  quorix::Customers customers;
  customers.add(ravn);
  return customers;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  quorix::logging::logging_control::control.add_log_function(discard);
  quorix::logging::set_log_level(quorix::logging::severity_level::debug);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  static quorix::Customers const old = existing();
  std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
  quorix::Customer_import result;
  try {
    result = quorix::read_customer_import(in, old);
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::set<std::u8string> taken = {u8"ravn", quorix::danish_locale::to_lower(u8"Ravn & Søn ApS")};
  for (auto const& customer : result.customers.get_all()) {
    if (!customer.is_valid() || customer.name.empty() || customer.shortcut.empty()) std::abort();
    auto const name = quorix::danish_locale::to_lower(customer.name);
    auto const shortcut = quorix::danish_locale::to_lower(customer.shortcut);
    if (!taken.insert(name).second || (shortcut != name && !taken.insert(shortcut).second)) std::abort();
  }
  return 0;
}
