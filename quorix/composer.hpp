// The string builder every message of the system is put together with: log
// lines, exception texts, dialogue texts and file names. Values are written
// by their standard stream output in the classic locale; UTF-8 text is
// appended byte for byte.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "quorix/u8string.hpp"

namespace quorix {

class composer {
public:
  composer() = default;
  composer(composer const& other) { out_ << other.out_.view(); }
  composer(composer&& other) noexcept : out_(std::move(other.out_)) { other.out_.str({}); }
  composer& operator=(composer const& other)
  {
    if (this != &other) {
      out_.str({});
      out_.clear();
      out_ << other.out_.view();
    }
    return *this;
  }
  composer& operator=(composer&& other) noexcept
  {
    out_ = std::move(other.out_);
    other.out_.str({});
    return *this;
  }

  template <typename T>
  composer& operator<<(T value)
  {
    out_ << value;
    return *this;
  }
  composer& operator<<(composer const& other)
  {
    out_ << other.out_.view();
    return *this;
  }

  std::string to_string() const { return out_.str(); }
  std::u8string to_u8string() const { return std::u8string(to_u8string_view(out_.view())); }
  operator std::string() const { return to_string(); }
  operator std::u8string() const { return to_u8string(); }
  bool empty() const { return out_.view().empty(); }

private:
  std::ostringstream out_;
};

composer& operator<<(composer& out, std::u8string const& text);

}  // namespace quorix
