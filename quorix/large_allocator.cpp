#include "quorix/large_allocator.hpp"

#include <cstdint>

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

void fault_in(void* p, std::size_t bytes)
{
  constexpr std::uintptr_t page = 4096;
  auto const first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  auto const end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
  // Older systems refuse the advice; the pages then come at their first touch.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void* map_zeros(std::size_t bytes)
{
  void* p = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void unmap_zeros(void* p, std::size_t bytes) { ::munmap(p, bytes == 0 ? 1 : bytes); }

}  // namespace quorix
