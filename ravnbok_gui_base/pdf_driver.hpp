// The printer driver that lays text lines out on A4 pages of a PDF file, in
// Courier sized so that the requested number of characters fills the
// printable width. It writes through the program's own PDF writer.
#pragma once

#include <filesystem>
#include <string_view>

#include "ravnbok_gui_base/paper.hpp"
#include "ravnbok_gui_base/pdf_printer.hpp"
#include "ravnbok_gui_base/printer_driver.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {

class Pdf_driver : public Printer_driver {
public:
  Pdf_driver(std::filesystem::path const& file, int characters_per_line, Text_printer::Orientation orientation);
  // A file that never got a document is finished as one empty page, so that
  // no empty or broken file is left behind.
  ~Pdf_driver() override;

  bool is_open() const override { return printer.is_open(); }
  void close() override;
  int get_characters_per_line() const override { return characters_per_line; }
  int get_lines_per_page() const override { return lines_per_page; }
  void start_doc() override { printer.start_doc(); }
  void start_page() override;
  void end_page() override;
  void end_doc() override { printer.end_doc(); }
  void line_out(int line_number, std::u8string_view text) override;

  void start_text(int line_number);
  void end_text();
  void line_out(std::u8string_view text);

  double font_size() const { return font_size_points; }
  double line_height() const { return line_height_points; }

private:
  void finish_unstarted_document();

  Pdf_printer printer;
  Paper paper;
  int characters_per_line;
  int current_line = 0;
  double left_points;
  double top_points;
  double font_size_points;
  double line_height_points;
  int lines_per_page;
  bool page_open = false;
  bool text_open = false;
};

}  // namespace quorix
