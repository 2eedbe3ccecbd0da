// The indices begin <= i < end of table rows or columns, to walk with a
// range-for. Built only with begin <= end.
#pragma once

#include <cstddef>
#include <iterator>

namespace quorix::misc {

// Index_range(2, 5) walks 2, 3, 4 and has size 3; the default range, 0 to 0, walks nothing.
class Index_range {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = long;
    using difference_type = long;
    using pointer = long const*;
    using reference = long;

    iterator() = default;
    explicit iterator(long index) : index(index) {}
    // Gives the index by value, since no stored element stands behind it; reference is therefore a
    // plain long.
    long operator*() const { return index; }
    iterator& operator++()
    {
      ++index;
      return *this;
    }
    iterator operator++(int)
    {
      auto const old = *this;
      ++index;
      return old;
    }
    friend bool operator==(iterator const&, iterator const&) = default;

  private:
    long index = 0;
  };

  Index_range() = default;
  // The caller keeps begin <= end: a walk stops only when its index equals end, and counting up
  // from above would not get there.
  Index_range(long begin, long end) : first(begin), past_last(end) {}

  iterator begin() const { return iterator(first); }
  iterator end() const { return iterator(past_last); }
  long size() const { return past_last - first; }
  bool empty() const { return first == past_last; }

  friend bool operator==(Index_range const&, Index_range const&) = default;

private:
  long first = 0;
  long past_last = 0;
};

}  // namespace quorix::misc
