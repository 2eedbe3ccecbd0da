/*
 * Writes the lines of its units, in order, as one text run starting from the box's top left
 * corner.
 */
#include "ravnbok_gui/invoicing/print_box.hpp"

#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/pdf_printer.hpp"

namespace quorix {

Print_box::Print_box(Paper const& paper, Monospaced_font const& font, Page_area_mm area)
    : paper(paper), font(font), area(area)
{
}

Print_box::Print_box(Paper const& paper, Monospaced_font const& font, double left, double top, double width,
                     double height)
    : Print_box(paper, font, Page_area_mm{left, top, width, height})
{
}

int Print_box::available_height_lines() const { return font.mm_to_lines(area.height); }

void Print_box::print(Pdf_printer& printer) const
{
  printer.start_text_mm(area.left, area.top, font.typeface(), font.size(), font.line_spacing());
  // The units follow each other without a gap, so space between two of them must come from an
  // empty line in one.
  for (auto const& unit : units)
    for (auto const& line : unit) printer.line_out(utf_convert::utf16_to_utf8(line));
  printer.end_text();
}

}  // namespace quorix
