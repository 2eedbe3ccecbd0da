/*
 * Prints a text to a PDF file and removes the file again if the printing throws. The printer is
 * local to write_whole, so it has been let go before the removal is tried.
 */
#include "ravnbok_gui/daybook/note_pdf.hpp"

#include <ostream>
#include <stdexcept>
#include <system_error>

#include "quorix/folded_lines.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {
namespace {

constexpr int note_width = 80;

void write_whole(std::u8string const& text, std::filesystem::path const& file)
{
  auto const printer = Text_printer::get_pdf_text_printer(file, note_width, Text_printer::portrait);
  *printer << Folded_lines(text, note_width) << std::flush;
  // Read before the close; a close that throws reports its own error, and this flag covers
  // failures met earlier.
  bool const lines_written = !printer->fail();
  // The printer's own closing swallows a failed write; closing here first
  // lets it reach the caller.
  printer->implementation()->close();
  if (!lines_written) throw std::runtime_error("Filen '" + file.native() + "' kunne ikke skrives");
}

}  // namespace

void write_note_pdf(std::u8string const& text, std::filesystem::path const& file)
{
  try {
    write_whole(text, file);
  } catch (...) {
    // With an error_code the removal reports failure without throwing, so the caller gets the
    // exception that stopped the write.
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) logging::Log_error() << "write_note_pdf: cannot remove " << file << ": " << error.message();
    throw;
  }
}

}  // namespace quorix
