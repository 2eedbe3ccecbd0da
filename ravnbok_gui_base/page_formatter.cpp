#include "ravnbok_gui_base/page_formatter.hpp"

#include <stdexcept>

#include "quorix/timestamp.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/internal/log_errors.hpp"
#include "ravnbok_gui_base/print_field_formatter.hpp"

namespace quorix {
namespace {

// Room on the first two heading lines for "Side k af m" and the time.
constexpr int page_field_width = 23;
constexpr int least_heading_width = 30;

}  // namespace

Page_formatter::Page_formatter(Text_printer& printer)
    : std::ostream(nullptr), printer(printer), width(printer.characters_per_line()),
      body_lines(printer.lines_per_page() - 2)
{
  if (printer.good()) rdbuf(static_cast<std::streambuf*>(this));
}

Page_formatter::~Page_formatter()
{
  internal::log_errors("~Page_formatter: ", [this] { print(); });
}

void Page_formatter::add_heading(std::u8string const& heading)
{
  headings.push_back(heading);
  if (headings.size() > 2) --body_lines;
}

void Page_formatter::add_heading(std::string const& heading) { add_heading(string_to_u8string(heading)); }

Page_formatter::int_type Page_formatter::overflow(int_type byte)
{
  if (!traits_type::eq_int_type(byte, traits_type::eof())) take(static_cast<unsigned char>(byte));
  return traits_type::not_eof(byte);
}

std::streamsize Page_formatter::xsputn(char const* bytes, std::streamsize count)
{
  for (std::streamsize i = 0; i < count; ++i) take(static_cast<unsigned char>(bytes[i]));
  return count;
}

void Page_formatter::take(unsigned char byte)
{
  if (byte == '\n') {
    end_line();
  } else if (byte == '\f') {
    end_page();
  } else if (byte >= 32 && byte != 127) {
    // Wrap hard at the line width, before the character that would not fit.
    if (collector.complete() && collector.ucs_length() >= width) end_line();
    collector.feed(static_cast<char8_t>(byte));
  }
}

void Page_formatter::end_line()
{
  ++line_count;
  if (line_count < body_lines) {
    current_page += collector.get();
    current_page += u8'\n';
    collector.reset();
  } else {
    end_page();
  }
}

void Page_formatter::end_page()
{
  current_page += collector.get();
  current_page += u8'\f';
  collector.reset();
  // Stored at its size: a moved page would keep the spare capacity its
  // growth left, up to as much again as its text.
  pages.emplace_back(current_page);
  current_page.clear();
  line_count = 0;
}

void Page_formatter::print()
{
  current_page += collector.get();
  collector.reset();
  if (!current_page.empty()) end_page();
  if (pages.empty()) return;

  int const heading_width = width - page_field_width;
  if (heading_width < least_heading_width) throw std::runtime_error("Intern fejl: for lille linjebredde");

  Print_field_formatter const heading_field(heading_width, Print_field_formatter::left, true);
  Print_field_formatter const page_field(page_field_width, Print_field_formatter::right, false);
  std::u8string const line_a = heading_field(headings.empty() ? std::u8string_view() : headings[0]);
  std::u8string const line_b = heading_field(headings.size() < 2 ? std::u8string_view() : headings[1]);
  std::u8string const printed_at = page_field(timestamp::u8::local());
  std::u8string const count = to_u8string(pages.size());

  // Reserved at its whole size: a text that outgrows its reservation is
  // copied into one twice as large.
  std::size_t heading_block = line_a.size() + line_b.size() + 2 * (page_field_width + 1);
  for (std::size_t h = 2; h < headings.size(); ++h) heading_block += headings[h].size() + 1;
  std::size_t size = 0;
  for (auto const& page : pages) size += page.size() + heading_block;
  std::u8string out;
  out.reserve(size);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    out += line_a;
    out += page_field(u8"Side " + to_u8string(k + 1) + u8" af " + count);
    out += u8'\n';
    out += line_b;
    out += printed_at;
    out += u8'\n';
    for (std::size_t h = 2; h < headings.size(); ++h) {
      out += headings[h];
      out += u8'\n';
    }
    out += pages[k];
    // Each page is needed only once: let go of it while the output grows.
    std::u8string().swap(pages[k]);
  }
  printer.write(as_charptr(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace quorix
