// Turns free-running text into numbered pages, each opened by the heading
// lines with "Side k af m" and the time of printing. The whole document is
// kept until the formatter is destroyed, since every page names the count.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {

class Page_formatter : private std::streambuf, public std::ostream {
public:
  explicit Page_formatter(Text_printer& printer);
  Page_formatter(Page_formatter const&) = delete;
  Page_formatter& operator=(Page_formatter const&) = delete;
  // Prints the pages; errors are logged, never thrown.
  ~Page_formatter() override;

  // Add every heading before writing text: the shorter page applies only to
  // pages ended afterwards.
  void add_heading(std::u8string const& heading);
  void add_heading(std::string const& heading);

protected:
  // Both bases name these; the buffer's are meant.
  using int_type = std::streambuf::int_type;
  using traits_type = std::streambuf::traits_type;

  int_type overflow(int_type byte) override;
  std::streamsize xsputn(char const* bytes, std::streamsize count) override;

private:
  void take(unsigned char byte);
  void end_line();
  void end_page();
  void print();

  Text_printer& printer;
  std::vector<std::u8string> headings;
  std::vector<std::u8string> pages;
  int width;
  int body_lines;
  int line_count = 0;
  utf_convert::utf8_collector collector;
  std::u8string current_page;
};

}  // namespace quorix
