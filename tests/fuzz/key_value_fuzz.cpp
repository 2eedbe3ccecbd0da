// Any bytes as a key/value file (master data, company data, settings).
// Nothing may crash, the only errors are the CSV reader's, and the entries
// read, written and read again are the entries read first. An entry whose
// value is empty is written as its key alone and not read back, which reads
// the same: an absent key gives the empty text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quorix/key_value.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

using Entries = std::map<std::u8string, std::u8string>;

Entries without_empty_values(Entries entries)
{
  std::erase_if(entries, [](auto const& entry) { return entry.second.empty(); });
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  Entries first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    key_value::operator>>(in, first);
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::stringstream saved;
  key_value::operator<<(saved, first);
  Entries again;
  key_value::operator>>(saved, again);
  fuzz::expect_same(without_empty_values(first), again, "entries");
  return 0;
}
