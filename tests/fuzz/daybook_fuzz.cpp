// Any bytes as a daybook file ("kassekladde.csv", "efterposteringer.csv", or
// one the user imports). Nothing may crash, the only errors are the CSV
// reader's, and a daybook read, written and read again has the same lines.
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
  std::vector<Daybook_entry> first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    first = read_daybook(in, 4);
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::stringstream saved;
  saved << first;
  fuzz::expect_same(first, read_daybook(saved, 4), "lines");
  return 0;
}
