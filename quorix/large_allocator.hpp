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
#include <type_traits>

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

// Room about to be written whole: its pages are taken from the system in one
// call, not in a fault at the first touch of each. Only a hint.
void fault_in(void* p, std::size_t bytes);

// Zeros straight from the system, for a table with a place for every number
// that may come: only the pages of the numbers that come are touched, and
// none is cleared first. Ordinary heap memory would be cleared whole.
void* map_zeros(std::size_t bytes);
void unmap_zeros(void* p, std::size_t bytes);

template <typename T>
class Zeroed_table {
  static_assert(std::is_trivial_v<T>);

public:
  explicit Zeroed_table(std::size_t size) : size_(size), values_(static_cast<T*>(map_zeros(size * sizeof(T)))) {}
  Zeroed_table(Zeroed_table const&) = delete;
  Zeroed_table& operator=(Zeroed_table const&) = delete;
  ~Zeroed_table() { unmap_zeros(values_, size_ * sizeof(T)); }

  T& operator[](std::size_t i) { return values_[i]; }
  T const& operator[](std::size_t i) const { return values_[i]; }

private:
  std::size_t size_;
  T* values_;
};

// Bytes to fill, not filled first.
using Large_buffer = std::unique_ptr<char[], Free_memory>;
inline Large_buffer make_large_buffer(std::size_t bytes) { return Large_buffer(static_cast<char*>(allocate_large(bytes))); }

}  // namespace quorix
