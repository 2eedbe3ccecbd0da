/*
 * An output stream that gathers bytes into a line and hands it to the page control at a line
 * break, form feed or flush. The stream's buffer is the Implementation, which cuts long lines to
 * the page width. The first failure is remembered, and later flushes report an error without
 * printing.
 */
#include "ravnbok_gui_base/text_printer.hpp"

#include <algorithm>
#include <exception>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {

std::filesystem::path Text_printer::pdf_output_directory;

// Without a buffer the stream is in a bad state, so good() is false until init_pimpl attaches one.
Text_printer::Text_printer() : std::ostream(nullptr) {}

Text_printer::Text_printer(std::unique_ptr<Implementation> implementation) : std::ostream(nullptr)
{
  init_pimpl(std::move(implementation));
}

Text_printer::~Text_printer()
{
  // Detached first, so that the stream base does not point to a destroyed buffer; the reset then
  // sends out what is pending.
  rdbuf(nullptr);
  pimpl.reset();
}

void Text_printer::init_pimpl(std::unique_ptr<Implementation> implementation)
{
  oops::precondition(!pimpl, "init_pimpl", "!pimpl");
  pimpl = std::move(implementation);
  // An implementation that is not open is kept but not attached, which leaves the stream bad for
  // callers that test good().
  if (pimpl && pimpl->is_open()) rdbuf(pimpl.get());
}

int Text_printer::characters_per_line() const { return pimpl ? pimpl->get_characters_per_line() : 80; }

int Text_printer::lines_per_page() const { return pimpl ? pimpl->get_lines_per_page() : 20; }

Text_printer::Implementation::Implementation(std::unique_ptr<Printer_driver> driver) : page_control(std::move(driver))
{
}

Text_printer::Implementation::~Implementation()
{
  // The pending bytes become a last line before the document is finished.
  ignore_error([this] { sync(); });
}

// Control characters other than line break and form feed are dropped; the 0 returned for them is
// not eof, so the stream stays good.
Text_printer::Implementation::int_type Text_printer::Implementation::overflow(int_type byte)
{
  if (traits_type::eq_int_type(byte, traits_type::eof())) return 0;
  // As unsigned, the bytes of non-ASCII UTF-8 characters are above 127 and pass the test for 32;
  // as signed chars they could be negative and be dropped.
  auto const c = static_cast<unsigned char>(byte);
  if (c >= 32) {
    line_buffer.push_back(static_cast<char>(c));
    return c;
  }
  if (c != '\n' && c != '\f') return 0;
  return flush(c) == 0 ? int_type(c) : traits_type::eof();
}

// Follows the same rules as overflow for a run of bytes. A return short of count tells the stream
// that writing failed.
std::streamsize Text_printer::Implementation::xsputn(char const* bytes, std::streamsize count)
{
  for (std::streamsize i = 0; i < count; ++i) {
    auto const c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32)
      line_buffer.push_back(static_cast<char>(c));
    else if ((c == '\n' || c == '\f') && flush(c) != 0)
      return i;
  }
  return count;
}

// Flushing in mid-line ends the line: pending "abc" is printed as a line of its own, and with
// nothing pending nothing is printed.
int Text_printer::Implementation::sync() { return flush(0); }

int Text_printer::Implementation::flush(int terminator)
{
  if (terminator != 0 && terminator != '\n' && terminator != '\f') {
    logging::Log_error() << "Printer::Implementation::flush invalid char " << terminator;
    return -1;
  }
  if (failed) return -1;
  try {
    if (line_buffer.empty()) {
      // Only a line break prints an empty line; a form feed or a flush on an empty buffer adds
      // none.
      if (terminator == '\n') page_control.line_out(std::u8string_view());
    } else {
      auto const text = to_u8string_view(line_buffer);
      long const width = get_characters_per_line();
      long remaining = utf_convert::ucs_length(text);
      std::size_t done = 0;
      // Stray continuation bytes count as no character: they end the loop
      // and are dropped rather than stall it.
      while (done < text.size() && std::min(remaining, width) > 0) {
        // Width counts characters but substr counts bytes, hence the conversion. At 80 per line,
        // 200 characters go out as 80, 80 and 40.
        long const n = std::min(remaining, width);
        auto const rest = text.substr(done);
        auto const length = static_cast<std::size_t>(utf_convert::char_length_of_leading_ucs_code_points(rest, n));
        if (length == 0) break;
        page_control.line_out(rest.substr(0, length));
        done += length;
        remaining -= n;
      }
      line_buffer.clear();
    }
    if (terminator == '\f') {
      page_control.page_continue();
      page_control.page_end();
    }
    return 0;
  } catch (std::exception const& e) {
    logging::Log_error() << "Text_printer::Implementation::flush: " << e.what();
    // The line is given up, so that neither a later flush nor the destructor tries it again.
    line_buffer.clear();
    failed = true;
    return -1;
  }
}

}  // namespace quorix
