// A stream buffer over bytes held in memory, which it owns: a file read at
// once, or, in a derived buffer, the part of a file read so far. Readers that
// know it, the CSV reader above all, take the bytes straight from it instead
// of through the stream's calls.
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
  ~Memory_streambuf() override = default;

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
  // Makes more of the input follow what is unread, which stays whole and
  // may move; false at the end of the input. Bytes held whole have no more.
  virtual bool extend() { return false; }
  // How many bytes of the input are still to come after those unread, as
  // far as is known; a reader reserves room from it.
  virtual std::size_t bytes_to_come() const { return 0; }

protected:
  int_type underflow() override
  {
    if (gptr() == egptr() && !extend()) return traits_type::eof();
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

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
