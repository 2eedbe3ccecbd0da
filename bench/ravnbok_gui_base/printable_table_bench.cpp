// A journal-sized table of 100,000 rows and 8 columns: filling the model,
// cell by cell as a view does and row by row as a report hands its rows
// over, and printing it to a landscape PDF of some 2,500 pages with the
// peak memory the printing takes next to the size of its text.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <FL/Enumerations.H>
#include <unistd.h>

#include "bench/ravnbok_gui_base/memory_peak.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/printable_table_base.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

using namespace quorix;

namespace {

constexpr long table_rows = 100'000;
constexpr int print_width = 132;

struct Cell {
  std::u8string text;
  bool valid = true;
};
using Row = std::vector<Cell>;

// A column of 8 characters is 70 pixels; no font is measured.
int bench_measure(int characters) { return 8 * characters + 6; }

// Voucher, date, text, account, VAT code, debit, credit, balance.
Printable_table_base journal_table()
{
  Printable_table_base table(8, bench_measure);
  table.set_column_data(0, u8"Bilag", u8"", FL_ALIGN_RIGHT, 8, nullptr, 0);
  table.set_column_data(1, u8"Dato", u8"", FL_ALIGN_LEFT, 10, nullptr, 0);
  table.set_column_data(2, u8"Tekst", u8"", FL_ALIGN_LEFT, -25, nullptr, 0);
  table.set_column_data(3, u8"Konto", u8"", FL_ALIGN_RIGHT, 9, nullptr, 0);
  table.set_column_data(4, u8"Moms", u8"", FL_ALIGN_LEFT, 5, nullptr, 0);
  table.set_column_data(5, u8"Debet", u8"", FL_ALIGN_RIGHT, 13, nullptr, 0);
  table.set_column_data(6, u8"Kredit", u8"", FL_ALIGN_RIGHT, 13, nullptr, 0);
  table.set_column_data(7, u8"Saldo", u8"", FL_ALIGN_RIGHT, 14, nullptr, 0);
  table.add_print_heading(u8"Posteringer 2024");
  table.add_print_heading(u8"Ravnbok Testfirma ApS");
  return table;
}

std::vector<Row> journal_rows()
{
  std::vector<Row> rows;
  rows.reserve(table_rows);
  for (long n = 0; n < table_rows; ++n) {
    auto const number = [](long k) { return string_to_u8string(std::to_string(k)); };
    rows.push_back({{number(n + 1)},
                    {u8"2024-03-" + number(10 + n % 19)},
                    {u8"Køb af kontorartikler, æøå nr. " + number(n)},
                    {number(5810 + n % 7)},
                    {n % 3 ? u8"I25" : u8""},
                    {number(n % 9973) + u8",50"},
                    {u8""},
                    {number(n % 997) + u8".123,50"}});
  }
  return rows;
}

void fill_cell_by_cell(benchmark::State& state)
{
  auto const rows = journal_rows();
  for (auto _ : state) {
    auto table = journal_table();
    table.rows(table_rows);
    for (long r = 0; r < table_rows; ++r)
      for (long c = 0; c < 8; ++c) table.set_display_data(r, c, rows[r][c].text);
    benchmark::DoNotOptimize(table.rows());
  }
}

void fill_row_by_row(benchmark::State& state)
{
  auto const rows = journal_rows();
  for (auto _ : state) {
    auto table = journal_table();
    table.reserve_rows(table_rows);
    for (auto const& row : rows) table.append_row(row);
    benchmark::DoNotOptimize(table.rows());
  }
}

void print_to_pdf(benchmark::State& state)
{
  auto const file =
      std::filesystem::temp_directory_path() / ("ravnbok-table-bench-" + std::to_string(::getpid()) + ".pdf");
  auto table = journal_table();
  table.reserve_rows(table_rows);
  for (auto const& row : journal_rows()) table.append_row(row);
  // Every line is the full width, one line end each.
  std::size_t text_bytes = 0;
  for (long r = 0; r < table_rows; ++r) {
    text_bytes += print_width + 1;
    for (long c = 0; c < 8; ++c)
      for (char8_t const b : table.get_canonical(r, c, true)) text_bytes += (b & 0xC0) == 0x80;
  }
  bench_support::reset_peak();
  double const rss_before = bench_support::status_mb("VmRSS");
  for (auto _ : state) {
    auto printer = Text_printer::get_pdf_text_printer(file, print_width, Text_printer::landscape);
    table.print(*printer, u8"");
  }
  state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.counters["peak_rise_MB"] = bench_support::status_mb("VmHWM") - rss_before;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(fill_cell_by_cell)->Unit(benchmark::kMillisecond);
BENCHMARK(fill_row_by_row)->Unit(benchmark::kMillisecond);
BENCHMARK(print_to_pdf)->Unit(benchmark::kMillisecond);
