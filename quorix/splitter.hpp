// Cuts a text into fields at a separator, each field cleaned like a stored
// field. Quotes mean nothing here; that is the CSV reader's dialect.
#pragma once

#include <string>

namespace quorix {

class Splitter {
public:
  explicit Splitter(std::u8string const& text);
  explicit Splitter(std::string const& text);

  // The characters up to the separator or the end, trimmed, the separator
  // passed over; the empty text once nothing remains. A separator of 0 takes
  // the rest.
  std::u8string eat_field(char8_t separator);

private:
  std::u8string text_;
  std::size_t position_ = 0;
  long remaining_;
};

}  // namespace quorix
