/*
 * Writes fixed-width lines to a PDF file, with the Courier size chosen so that the requested
 * number of characters fills the printable width. Pages contain text blocks, and a block is opened
 * when a line needs one and closed before its page ends. The current line number decides whether
 * the next line can continue the open block.
 */
#include "ravnbok_gui_base/pdf_driver.hpp"

#include <stdexcept>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/internal/log_errors.hpp"

namespace quorix {
namespace {

// Every Courier character advances 600/1000 of the font size.
constexpr double courier_advance = 0.6;
constexpr double line_spacing = 1.2;

Paper paper_for(Text_printer::Orientation orientation)
{
  return orientation == Text_printer::portrait ? Paper::A4_portrait() : Paper::A4_landscape();
}

}  // namespace

Pdf_driver::Pdf_driver(std::filesystem::path const& file, int characters_per_line,
                       Text_printer::Orientation orientation)
    : printer(file, paper_for(orientation)), paper(paper_for(orientation)), characters_per_line(characters_per_line),
      left_points(mm_to_points(paper.margins.left_mm)),
      top_points(mm_to_points(paper.height_mm - paper.margins.top_mm)),
      font_size_points(mm_to_points(paper.print_width_mm) / (characters_per_line * courier_advance)),
      line_height_points(font_size_points * line_spacing),
      lines_per_page(static_cast<int>(mm_to_points(paper.print_height_mm) / line_height_points))
{
  if (!printer.is_open()) throw std::runtime_error("Filen '" + file.native() + "' kunne ikke åbnes");
  oops::precondition(characters_per_line > 0, "Pdf_driver", "characters_per_line > 0");
  oops::consistency_check(points_to_mm(line_height_points * lines_per_page) <= paper.print_height_mm, "Pdf_driver",
                          "points_to_mm ( line_height_points * lines_per_page ) <= paper.print_height_mm");
}

Pdf_driver::~Pdf_driver()
{
  internal::log_errors("~Pdf_driver: ", [this] { finish_unstarted_document(); });
}

// A document that was never begun gets one empty page. Both close() and the destructor come here,
// and it must run while the printer is still open.
void Pdf_driver::finish_unstarted_document()
{
  if (!printer.is_open() || printer.document_begun()) return;
  printer.start_page();
  printer.end_doc();
}

void Pdf_driver::close()
{
  finish_unstarted_document();
  printer.close();
}

void Pdf_driver::start_page()
{
  // Closes a page left open by the caller; without one it does nothing.
  end_page();
  printer.start_page();
  current_line = 0;
  page_open = true;
}

void Pdf_driver::end_page()
{
  if (!page_open) return;
  end_text();
  printer.end_page();
  page_open = false;
}

void Pdf_driver::line_out(int line_number, std::u8string_view text)
{
  // Consecutive lines share a text block; a jump starts a new one.
  if (line_number != current_line || !text_open) start_text(line_number);
  line_out(text);
}

void Pdf_driver::start_text(int line_number)
{
  end_text();
  if (!page_open) start_page();
  // PDF heights count upwards from the bottom of the sheet, so later lines get smaller values.
  printer.start_text_points(left_points, top_points - line_number * line_height_points, "Courier", font_size_points,
                            line_spacing);
  // Set after start_page, which resets it to 0.
  current_line = line_number;
  text_open = true;
}

void Pdf_driver::end_text()
{
  if (!text_open) return;
  printer.end_text();
  text_open = false;
}

void Pdf_driver::line_out(std::u8string_view text)
{
  if (!text_open) start_text(0);
  printer.line_out(text);
  ++current_line;
}

std::unique_ptr<Text_printer> Text_printer::get_pdf_text_printer(std::filesystem::path const& file,
                                                                 int characters_per_line, Orientation orientation)
{
  return std::make_unique<Text_printer>(
      std::make_unique<Implementation>(std::make_unique<Pdf_driver>(file, characters_per_line, orientation)));
}

}  // namespace quorix
