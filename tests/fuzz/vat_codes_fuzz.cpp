// Any bytes as "momskoder.csv" (a book's or the installed one). Nothing may
// crash, the only errors are the reader's and those of its number
// conversion, and a table read, written and read again holds the same rules.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "ravnbok_engine/vat_codes.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

bool same_number(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_rule(Vat_spec const& a, Vat_spec const& b)
{
  return a.code == b.code && a.vat_account == b.vat_account && a.valid_from == b.valid_from &&
         same_number(a.percentage, b.percentage) && same_number(a.deduction_factor, b.deduction_factor) &&
         a.comment == b.comment;
}

void expect_same_table(Vat_codes::Table const& first, Vat_codes::Table const& again)
{
  if (first.size() != again.size()) fuzz::fail("number of codes");
  for (auto a = first.begin(), b = again.begin(); a != first.end(); ++a, ++b) {
    if (a->first != b->first || a->second.size() != b->second.size()) fuzz::fail("codes");
    for (auto x = a->second.begin(), y = b->second.begin(); x != a->second.end(); ++x, ++y)
      if (!same_rule(*x, *y)) fuzz::fail("rule of " + to_string(*x) + " read back as " + to_string(*y));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::optional<Vat_codes> first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    first.emplace(in);
  } catch (std::runtime_error const&) {
    return 0;
  } catch (std::invalid_argument const&) {
    return 0;
  } catch (std::out_of_range const&) {
    return 0;
  }
  std::stringstream saved;
  saved << *first;
  expect_same_table(first->all_specs(), Vat_codes(saved).all_specs());
  return 0;
}
