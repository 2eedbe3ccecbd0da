// Opens and closes documents and pages on a printer driver as whole lines
// arrive: a document starts with its first line, and a page ends on request
// or before a line that no longer fits on it. It knows nothing of wrapping.
#pragma once

#include <memory>
#include <string_view>

#include "ravnbok_gui_base/printer_driver.hpp"

namespace quorix {

class Page_control {
public:
  explicit Page_control(std::unique_ptr<Printer_driver>&& driver);
  Page_control(Page_control const&) = delete;
  Page_control& operator=(Page_control const&) = delete;
  ~Page_control();

  bool is_open() const;
  void document_continue();
  void page_continue();
  void page_end();
  void document_end();
  void close();
  void line_out(std::u8string_view text);
  void line_out(std::string_view text);
  int get_characters_per_line() const;
  int get_lines_per_page() const;

private:
  std::unique_ptr<Printer_driver> driver;
  bool document_started = false;
  bool page_open = false;
  int line_count = 0;
};

}  // namespace quorix
