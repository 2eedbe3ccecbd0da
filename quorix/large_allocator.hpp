// Memory for large arrays that are filled once and then read, a file read
// whole or the entries of a long journal: laid on huge pages where the
// system offers them. Every page of memory costs a fault when first touched,
// and a few huge ones spare thousands of small ones. Small requests are
// ordinary heap memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace quorix {

// Room for `bytes`, aligned for any type; freed with std::free. Throws
// std::bad_alloc when there is none.
void* allocate_large(std::size_t bytes);

template <typename T>
class Large_allocator {
public:
  using value_type = T;

  Large_allocator() = default;
  template <typename U>
  Large_allocator(Large_allocator<U> const&)
  {
  }

  T* allocate(std::size_t count)
  {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large(count * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) { std::free(p); }

  friend bool operator==(Large_allocator const&, Large_allocator const&) { return true; }
};

struct Free_memory {
  void operator()(char* p) const { std::free(p); }
};

// Bytes to fill, not filled first.
using Large_buffer = std::unique_ptr<char[], Free_memory>;
inline Large_buffer make_large_buffer(std::size_t bytes) { return Large_buffer(static_cast<char*>(allocate_large(bytes))); }

}  // namespace quorix
