// A long report through the page formatter into a PDF file: the whole
// printing road, with the peak memory it takes next to the text's size.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/ravnbok_gui_base/memory_peak.hpp"
#include "ravnbok_gui_base/page_formatter.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

using namespace quorix;
using bench_support::reset_peak;
using bench_support::status_mb;

namespace {

constexpr int report_lines = 100'000;
constexpr int width = 132;

// A journal-like line of exactly 132 characters.
std::string report_line(int n)
{
  // The number stays six digits for n below 100,000 and the day runs from 10 to 28; only the
  // amount varies in length, which the padding evens out.
  std::string line = std::to_string(100000 + n) + "  2024-03-" + std::to_string(10 + n % 19) +
                     "  Køb af kontorartikler, æøå ÆØÅ €  5810  " + std::to_string(n % 9973) + ",50";
  int characters = 0;
  for (unsigned char const c : line) characters += (c & 0xC0) != 0x80;
  while (characters++ < width) line += ' ';
  return line;
}

void report_to_pdf(benchmark::State& state)
{
  auto const orientation = static_cast<Text_printer::Orientation>(state.range(0));
  auto const file = std::filesystem::temp_directory_path() / ("ravnbok-bench-" + std::to_string(::getpid()) + ".pdf");
  std::vector<std::string> lines;
  std::size_t text_bytes = 0;
  for (int n = 0; n < report_lines; ++n) {
    lines.push_back(report_line(n));
    // One more for the line end sent after each line below: 142 bytes a line, 14.2 MB in all.
    text_bytes += lines.back().size() + 1;
  }
  // Done once the lines are built, so that their memory counts in the starting size and not in the
  // rise.
  reset_peak();
  double const rss_before = status_mb("VmRSS");
  for (auto _ : state) {
    auto printer = Text_printer::get_pdf_text_printer(file, width, orientation);
    {
      Page_formatter formatter(*printer);
      formatter.add_heading(std::string("Posteringer 2024"));
      formatter.add_heading(std::string("Ravnbok Testfirma ApS"));
      for (auto const& line : lines) formatter << line << '\n';
    }
    // The formatter has ended with its block, before the printer it refers to goes; both endings
    // are timed.
    printer.reset();
  }
  state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.counters["peak_rss_MB"] = status_mb("VmHWM");
  state.counters["peak_rise_MB"] = status_mb("VmHWM") - rss_before;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(report_to_pdf)->Arg(Text_printer::landscape)->Arg(Text_printer::portrait)->Unit(benchmark::kMillisecond);
