// The abstract output device under a text printer: it is handed whole lines
// and told where documents and pages begin and end. It does no wrapping or
// page breaking of its own; the page control above it does.
#pragma once

#include <string_view>

namespace quorix {

class Printer_driver {
public:
  Printer_driver() = default;
  Printer_driver(Printer_driver const&) = delete;
  Printer_driver& operator=(Printer_driver const&) = delete;
  virtual ~Printer_driver() = default;

  virtual bool is_open() const { return true; }
  virtual void close() {}
  // line_number counts from 0 at the top of the page.
  virtual void line_out(int /*line_number*/, std::u8string_view /*text*/) {}
  virtual int get_characters_per_line() const { return 80; }
  virtual int get_lines_per_page() const { return 30; }
  virtual void start_doc() {}
  virtual void start_page() {}
  virtual void end_page() {}
  virtual void end_doc() {}
};

}  // namespace quorix
