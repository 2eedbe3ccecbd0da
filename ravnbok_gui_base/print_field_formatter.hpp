// Fits one text into a printed field of a fixed number of characters: padded
// left, centred or right, or cut (with "..." when asked to truncate). Widths
// count code points, not bytes.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

class Print_field_formatter {
public:
  enum alignment { left = 0, centre = 1, right = 2 };

  Print_field_formatter(int width, alignment align, bool truncate) : width(width), align(align), truncate(truncate) {}

  std::u8string operator()(std::u8string_view text) const;

private:
  int width;
  alignment align;
  bool truncate;
};

}  // namespace quorix
