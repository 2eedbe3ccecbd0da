/*
 * Describes a fixed-pitch font and converts millimetres, by way of points, into whole characters
 * and lines. Both counts use the size and spacing at the moment of the call, so they belong after
 * the setters.
 */
#include "ravnbok_gui/invoicing/monospaced_font.hpp"

#include <utility>

#include "ravnbok_gui_base/paper.hpp"

namespace quorix {
namespace {

// At size 10 each character takes 6 points.
constexpr double courier_char_width = 0.6;

// Room for exactly n gives n, however the division rounds.
int whole(double count) { return static_cast<int>(count + 1e-9); }

}  // namespace

Monospaced_font::Monospaced_font(std::string_view typeface, double char_width, double size, double line_spacing)
    : typeface_(typeface), char_width_(char_width), size_(size), line_spacing_(line_spacing)
{
}

Monospaced_font Monospaced_font::Courier(double size) { return {"Courier", courier_char_width, size, 1}; }

Monospaced_font Monospaced_font::Courier_bold(double size) { return {"Courier-Bold", courier_char_width, size, 1}; }

Monospaced_font Monospaced_font::Courier_bold_oblique(double size)
{
  return {"Courier-BoldOblique", courier_char_width, size, 1};
}

Monospaced_font& Monospaced_font::size(double points) &
{
  size_ = points;
  return *this;
}

// Called on a temporary, this returns a value and not a reference, so the result of a chain does
// not refer to an object that is gone.
Monospaced_font Monospaced_font::size(double points) &&
{
  size_ = points;
  return std::move(*this);
}

Monospaced_font& Monospaced_font::line_spacing(double factor) &
{
  line_spacing_ = factor;
  return *this;
}

Monospaced_font Monospaced_font::line_spacing(double factor) &&
{
  line_spacing_ = factor;
  return std::move(*this);
}

// At size 10, 25.4 mm is 72 points, and 72 / 10 / 0.6 gives 12 characters. The small addition in
// whole() keeps a result just under 12 from becoming 11.
int Monospaced_font::mm_to_chars(double mm) const { return whole(mm_to_points(mm) / size_ / char_width_); }

// At size 10 and spacing 1.5 a line takes 15 points, so 25.4 mm gives 4.8 and thus 4 whole lines.
int Monospaced_font::mm_to_lines(double mm) const { return whole(mm_to_points(mm) / size_ / line_spacing_); }

}  // namespace quorix
