// A sheet of paper and its margins, in millimetres, and the conversions
// between millimetres and PDF points. It does not know fonts or lines.
#pragma once

namespace quorix {

double mm_to_points(double mm);
double points_to_mm(double points);

struct Paper {
  struct Margins {
    Margins(double width_mm, double height_mm);
    double left_mm;
    double top_mm;
    double right_mm;
    double bottom_mm;
  };

  Paper(double width_mm, double height_mm);
  static Paper A4_portrait() { return Paper(210, 297); }
  static Paper A4_landscape() { return Paper(297, 210); }

  double width_mm;
  double height_mm;
  Margins margins;
  double print_width_mm;
  double print_height_mm;
};

}  // namespace quorix
