// A rectangle of a page with a font and the print units placed in it, which
// writes its lines into the current page of a PDF. It does not clip: keeping
// the content inside is the layout's task.
#pragma once

#include <vector>

#include "ravnbok_gui/invoicing/monospaced_font.hpp"
#include "ravnbok_gui/invoicing/print_unit.hpp"
#include "ravnbok_gui_base/paper.hpp"

namespace quorix {

class Pdf_printer;

// Millimetres; the top edge is measured from the page's bottom edge, as PDF
// coordinates grow upwards.
struct Page_area_mm {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

class Print_box {
public:
  Print_box(Paper const& paper, Monospaced_font const& font, Page_area_mm area);
  Print_box(Paper const& paper, Monospaced_font const& font, double left, double top, double width, double height);

  // Lines of the box's font that fit in its height.
  int available_height_lines() const;
  // The first baseline lies one line pitch below the top edge; empty lines
  // print as blank lines.
  void print(Pdf_printer& printer) const;

  std::vector<Print_unit> units;
  Paper paper;
  Monospaced_font font;
  Page_area_mm area;
};

}  // namespace quorix
