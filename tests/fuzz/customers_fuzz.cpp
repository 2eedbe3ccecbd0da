// Any bytes as "kunder.csv". Nothing may crash, the only errors are the
// reader's, and a register read, written and read again holds the same
// customers. The reserved columns "mere3" and "mere4" are read but never
// written, so they are left out of the comparison.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ravnbok_engine/customer.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

std::vector<std::vector<std::u8string>> rows_of(Customers const& customers)
{
  std::vector<std::vector<std::u8string>> rows;
  for (auto const& customer : customers.get_all()) rows.push_back(customer.to_fields());
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  Customers first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    first = read_customers(in, 4);
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::stringstream saved;
  saved << first;
  fuzz::expect_same(rows_of(first), rows_of(read_customers(saved, 4)), "customers");
  return 0;
}
