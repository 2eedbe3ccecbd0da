// A text broken into lines of at most a given width, at spaces where it can,
// for plain-text output such as a note printed to a PDF file. Widths count
// UTF-16 units: one per character up to U+FFFF, two above.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class Folded_lines {
public:
  // Line ends of every kind split the text; each line is cleaned and trimmed
  // first. The width must be at least 1.
  Folded_lines(std::u8string_view text, long width);

  std::vector<std::u8string> const& lines() const { return lines_; }

private:
  std::vector<std::u8string> lines_;
};

// Each line followed by LF.
std::ostream& operator<<(std::ostream& out, Folded_lines const& folded);

}  // namespace quorix
