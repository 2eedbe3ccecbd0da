// A block of text lines for the monospaced invoice layout, made by folding
// text to a width and by right-aligning text to a column. A unit is never
// split between two pages. Lengths and columns count UTF-16 units: one for
// every Danish letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class Print_unit {
public:
  using const_iterator = std::vector<std::u16string>::const_iterator;

  Print_unit() = default;

  // Each line of the text, cleaned and trimmed, broken at blanks into lines
  // of at most line_length; a word longer than that is cut. Lines empty
  // after cleaning are left out; the empty text gives one empty line.
  Print_unit& line_fold(std::u8string_view text, long line_length);
  Print_unit& line_fold(std::vector<std::u8string> const& texts, long line_length);
  // To the end of the last line, starting one when there is none.
  Print_unit& append(std::u8string_view text);
  // As append, with blanks first so that the text ends in the column
  // (counted from 1); a line already too long gets no blank.
  Print_unit& append_right_flush(std::u8string_view text, long column);
  Print_unit& new_line();

  std::size_t size() const { return lines.size(); }
  const_iterator begin() const { return lines.begin(); }
  const_iterator end() const { return lines.end(); }

private:
  std::u16string& last_line();

  std::vector<std::u16string> lines;
};

}  // namespace quorix
