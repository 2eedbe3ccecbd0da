// The output stream every printout is written to: UTF-8 text, "\n" ending a
// line and "\f" a page. It cuts the text into lines no wider than its output
// and hands them to a printer driver; layout above that is the caller's.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "ravnbok_gui_base/page_control.hpp"
#include "ravnbok_gui_base/printer_driver.hpp"

namespace quorix {

class Text_printer : public std::ostream {
public:
  enum Orientation { landscape = 0, portrait = 1 };

  // The title of every alert about output that could not be made or sent.
  static constexpr char8_t const* error_title = u8"Fejl ved udskrift";

  class Implementation;

  // A text printer without output: it accepts writes and prints nothing.
  Text_printer();
  explicit Text_printer(std::unique_ptr<Implementation> implementation);
  Text_printer(Text_printer const&) = delete;
  Text_printer& operator=(Text_printer const&) = delete;
  ~Text_printer() override;

  // For a text printer made empty whose output is chosen afterwards.
  void init_pimpl(std::unique_ptr<Implementation> implementation);

  int characters_per_line() const;
  int lines_per_page() const;
  Implementation* implementation() const { return pimpl.get(); }

  // A text printer that writes a PDF file, complete when the printer is gone.
  static std::unique_ptr<Text_printer> get_pdf_text_printer(std::filesystem::path const& file,
                                                            int characters_per_line, Orientation orientation);

  // Asks for a printer and returns a text printer that prints on it when it
  // is destroyed; one without output when the user cancelled.
  static std::unique_ptr<Text_printer> platform_user_select(int characters_per_line, Orientation orientation);

  // The print dialogue: printer or PDF file, and the orientation. Empty when
  // nothing is to be printed.
  static std::unique_ptr<Text_printer> user_select_pdf_or_printer(int characters_per_line, Orientation orientation);

  // The folder in which the PDF file chooser opens.
  static std::filesystem::path pdf_output_directory;

private:
  std::unique_ptr<Implementation> pimpl;
};

class Text_printer::Implementation : public std::streambuf {
public:
  explicit Implementation(std::unique_ptr<Printer_driver> driver);
  ~Implementation() override;

  // 0 on success, -1 on failure; terminator is 0, '\n' or '\f'.
  int flush(int terminator);

  bool is_open() const { return page_control.is_open(); }
  void close() { page_control.close(); }
  int get_characters_per_line() const { return page_control.get_characters_per_line(); }
  int get_lines_per_page() const { return page_control.get_lines_per_page(); }

protected:
  int_type overflow(int_type byte) override;
  std::streamsize xsputn(char const* bytes, std::streamsize count) override;
  int sync() override;

private:
  Page_control page_control;
  std::string line_buffer;
  bool failed = false;
};

}  // namespace quorix
