#include "quorix/large_allocator.hpp"

#include <sys/mman.h>

namespace quorix {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this the rounding to whole huge pages would cost more than it saves.
constexpr std::size_t large = std::size_t{1} << 20;

}  // namespace

void* allocate_large(std::size_t bytes)
{
  if (bytes < large) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
  }
  auto const rounded = (bytes + huge_page - 1) / huge_page * huge_page;
  void* p = std::aligned_alloc(huge_page, rounded);
  if (p == nullptr) throw std::bad_alloc();
  // Only a hint: without huge pages the memory serves as it is.
  ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

}  // namespace quorix
