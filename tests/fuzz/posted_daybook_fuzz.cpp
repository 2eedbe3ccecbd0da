// Any bytes as "bogførte_kladdeposter.csv", the posted daybook lines with
// their stamps. Nothing may crash, the only errors are the CSV reader's, and
// the lines read, written and read again are the lines read first.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ravnbok_engine/daybook_entry.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::vector<Journaled_daybook_entry> first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    in >> first;
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::stringstream saved;
  saved << first;
  std::vector<Journaled_daybook_entry> again;
  saved >> again;
  fuzz::expect_same(first, again, "posted lines");
  return 0;
}
