// Any bytes as a chart of accounts ("kontoplan.csv", an installed chart or
// one the user imports). Nothing may crash, the only errors are the reader's,
// and a chart read, written and read again is the chart read first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "ravnbok_engine/layout.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::optional<Layout> first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    first.emplace(in);
  } catch (std::runtime_error const&) {
    return 0;
  }
  std::stringstream saved;
  saved << *first;
  fuzz::expect_same(*first, Layout(saved), "chart");
  return 0;
}
