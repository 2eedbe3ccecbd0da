/*
 * Converts between millimetres and points at 72 to the inch, and derives a sheet's printable area
 * from its margins.
 */
#include "ravnbok_gui_base/paper.hpp"

namespace quorix {

double mm_to_points(double mm) { return mm / 25.4 * 72; }

double points_to_mm(double points) { return 25.4 * points / 72; }

// A landscape sheet higher than 100 mm gets the wide top margin: A4 landscape prints 268 x 181 mm,
// portrait 181 x 279.
Paper::Margins::Margins(double width_mm, double height_mm)
    : left_mm(20), top_mm(width_mm > height_mm && height_mm > 100 ? 20 : 9), right_mm(9), bottom_mm(9)
{
}

Paper::Paper(double width_mm, double height_mm)
    : width_mm(width_mm), height_mm(height_mm), margins(width_mm, height_mm),
      print_width_mm(width_mm - margins.left_mm - margins.right_mm),
      print_height_mm(height_mm - margins.top_mm - margins.bottom_mm)
{
}

}  // namespace quorix
