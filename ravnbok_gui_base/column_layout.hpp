// One table column: its two heading lines, its alignment, its width in
// characters and on screen, and the field that interprets and edits it. A
// column given a negative width is flexible: printing fits its width to the
// line and cuts long texts with "...", and on screen it takes spare width.
#pragma once

#include <string>

namespace quorix {

class generic_input_field;

struct Column_layout {
  // A column nobody has described.
  Column_layout() = default;
  // An input field width under 10 pixels is taken as 10.
  Column_layout(std::u8string const& heading_top, std::u8string const& heading_bottom, unsigned alignment, int width,
                generic_input_field* editor, int input_field_width_pixels);

  // The text fitted to the printed width, aligned as on screen.
  std::u8string make_print_field(std::u8string const& text) const;

  int requested_width = 132;
  // Both lines joined by "\n", or the one that is given.
  std::u8string heading;
  std::u8string heading_top;
  std::u8string heading_bottom;
  // The heading as one line, for the heading row of copied text.
  std::u8string heading_one_line;
  // FL_ALIGN_LEFT, FL_ALIGN_CENTER or FL_ALIGN_RIGHT.
  unsigned alignment = 0;
  int width_in_characters = 17;
  int desired_width_characters = 17;
  bool truncate = false;
  // Not owned; null leaves the column's texts uninterpreted.
  generic_input_field* editor = nullptr;
  // No editor, or one whose forms of a text are the text itself: asked once
  // here, not per cell of a long fill.
  bool stores_text_as_is = true;
  // An editor whose forms of a text depend on the text alone: the cells of a
  // long fill are read when first shown, copied or printed.
  bool reads_text_alone = false;
  int input_field_width_pixels = 117;
  bool two_line_heading = false;
};

}  // namespace quorix
