// A fixed-pitch PDF standard font at a size and line spacing, and how many of
// its characters and lines fit in so many millimetres. The invoice is laid
// out as plain text in such fonts.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

class Monospaced_font {
public:
  // The typeface is a PDF base-font name the PDF writer knows; the character
  // width is the advance of one character as a fraction of the size.
  Monospaced_font(std::string_view typeface, double char_width, double size, double line_spacing);

  static Monospaced_font Courier(double size);
  static Monospaced_font Courier_bold(double size);
  static Monospaced_font Courier_bold_oblique(double size);

  // Setters chain, so a font is made in one expression:
  // Monospaced_font::Courier(10).size(8).line_spacing(1.5).
  Monospaced_font& size(double points) &;
  Monospaced_font size(double points) &&;
  Monospaced_font& line_spacing(double factor) &;
  Monospaced_font line_spacing(double factor) &&;

  double size() const { return size_; }
  double line_spacing() const { return line_spacing_; }
  double char_width() const { return char_width_; }
  std::string const& typeface() const { return typeface_; }

  // Whole characters on a line, and whole lines in a height.
  int mm_to_chars(double mm) const;
  int mm_to_lines(double mm) const;

private:
  std::string typeface_;
  double char_width_;
  double size_;
  double line_spacing_;
};

}  // namespace quorix
