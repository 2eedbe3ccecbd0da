#include "quorix/large_allocator.hpp"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace quorix {
namespace {

// Taking the pages in early must never touch what they hold: a journal's
// indexes are written after, but a buffer may be half filled already.
TEST(LargeAllocator, FaultingInKeepsTheBytes)
{
  for (std::size_t const size : {std::size_t{1}, std::size_t{4095}, std::size_t{300'000}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t, Large_allocator<std::uint8_t>> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    auto const before = bytes;
    fault_in(bytes.data() + size / 3, size - size / 3);
    EXPECT_EQ(bytes, before);
  }
}

TEST(LargeAllocator, ZeroedTableReadsZeroUntilWritten)
{
  constexpr std::size_t size = 100'000;
  Zeroed_table<std::uint32_t> table(size);
  table[4242] = 17;
  table[size - 1] = 18;
  for (std::size_t const i : {std::size_t{0}, std::size_t{4241}, std::size_t{4243}, size / 2, size - 2})
    EXPECT_EQ(table[i], 0u) << i;
  EXPECT_EQ(table[4242], 17u);
  EXPECT_EQ(table[size - 1], 18u);
}

}  // namespace
}  // namespace quorix
