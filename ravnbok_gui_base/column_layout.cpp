/*
 * Prepares the heading and width of one table column and formats texts to fit it. The constructor
 * works out the heading both as it stands over the column and as one line, and reads the sign of
 * the width as the choice to truncate. make_print_field then uses the stored width, alignment and
 * truncation for each text.
 */
#include "ravnbok_gui_base/column_layout.hpp"

#include <algorithm>
#include <cstdlib>

#include <FL/Enumerations.H>
#include <gsl/narrow>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/print_field_formatter.hpp"

namespace quorix {
namespace {

// Narrower requests are raised to this: 4 becomes 10.
constexpr int least_input_field_width_pixels = 10;

}  // namespace

// A width of -12 gives 12 characters with truncation, 12 the same without. The absolute value is
// taken as long long, since that of the least int does not fit an int; gsl::narrow throws in that
// case. desired_width_characters copies width_in_characters, which must therefore be declared
// before it.
Column_layout::Column_layout(std::u8string const& heading_top_, std::u8string const& heading_bottom_,
                             unsigned alignment_, int width, generic_input_field* editor_,
                             int input_field_width_pixels_)
    : requested_width(width),
      heading_top(heading_top_),
      heading_bottom(heading_bottom_),
      alignment(alignment_),
      width_in_characters(gsl::narrow<int>(std::abs(static_cast<long long>(width)))),
      desired_width_characters(width_in_characters),
      truncate(width < 0),
      editor(editor_),
      input_field_width_pixels(std::max(input_field_width_pixels_, least_input_field_width_pixels))
{
  if (heading_top.empty() || heading_bottom.empty()) {
    // Takes whichever part is given; with both empty the heading is empty too.
    heading = heading_top.empty() && !heading_bottom.empty() ? heading_bottom : heading_top;
    heading_one_line = heading;
  } else {
    heading = heading_top + u8"\n" + heading_bottom;
    // A word split over the two lines, "bilags-" over "nummer", joins again.
    if (heading_top.back() == u8'-')
      heading_one_line = heading_top.substr(0, heading_top.size() - 1) + heading_bottom;
    else
      heading_one_line = heading_top + u8" " + heading_bottom;
    two_line_heading = true;
  }
  oops::consistency_check(desired_width_characters >= 0 && width_in_characters >= 0 &&
                              input_field_width_pixels >= least_input_field_width_pixels,
                          "Column_layout",
                          "desired_width_characters >= 0 && width_in_characters >= 0 && input_field_width_pixels >= 10");
}

std::u8string Column_layout::make_print_field(std::u8string const& text) const
{
  // The whole alignment value is compared, so a value with further bits, such as FL_ALIGN_LEFT |
  // FL_ALIGN_INSIDE, is set to the right.
  auto const align = alignment == FL_ALIGN_LEFT     ? Print_field_formatter::left
                     : alignment == FL_ALIGN_CENTER ? Print_field_formatter::centre
                                                    : Print_field_formatter::right;
  return Print_field_formatter(width_in_characters, align, truncate)(text);
}

}  // namespace quorix
