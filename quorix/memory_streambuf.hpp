// A stream buffer over bytes held whole in memory, which it owns: a file
// read at once. Readers that know it, the CSV reader above all, take the
// bytes straight from it instead of through the stream's calls.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

#include "quorix/large_allocator.hpp"

namespace quorix {

class Memory_streambuf : public std::streambuf {
public:
  Memory_streambuf() = default;
  Memory_streambuf(Large_buffer bytes, std::size_t size) { assign(std::move(bytes), size); }
  Memory_streambuf(Memory_streambuf const&) = delete;
  Memory_streambuf& operator=(Memory_streambuf const&) = delete;

  // The first size bytes are the stream's, to be read from the start.
  void assign(Large_buffer bytes, std::size_t size)
  {
    bytes_ = std::move(bytes);
    setg(bytes_.get(), bytes_.get(), bytes_.get() + size);
  }

  // The bytes not read yet.
  std::string_view unread() const { return {gptr(), static_cast<std::size_t>(egptr() - gptr())}; }
  // The first count of them are read.
  void consume(std::size_t count) { setg(eback(), gptr() + count, egptr()); }

protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
  {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type const base = direction == std::ios_base::beg   ? 0
                          : direction == std::ios_base::cur ? gptr() - eback()
                                                            : egptr() - eback();
    return seekpos(pos_type(base + offset), which);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override
  {
    off_type const offset = position;
    if (!(which & std::ios_base::in) || offset < 0 || offset > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + offset, egptr());
    return position;
  }

private:
  Large_buffer bytes_;
};

}  // namespace quorix
