// The grid widget on a real display: filling 100,000 rows and drawing the
// table once, scrolling it to the middle and drawing again, and inserting a
// row into a table of 10,000. Needs an X display (run under xvfb-run).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "quorix/money.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

using namespace quorix;
using bench::have_display;

namespace {

struct Cell {
  std::u8string text;
  bool valid = true;
};
using Row = std::vector<Cell>;

struct Grid {
  Fl_Window window{1000, 700, "bench"};
  Expanding_input_table* table;

  explicit Grid(Expanding_input_table::Style style)
  {
    table = add_widget<Expanding_input_table>(0, 0, 1000, 700, 4, style).get();
    table->col_header(1);
    table->row_header(1);
    table->set_column_data(0, u8"Bilag", u8"", FL_ALIGN_RIGHT, 8, add_widget<any_input_field>().get(), 0);
    table->set_column_data(1, u8"Tekst", u8"", FL_ALIGN_LEFT, -25, add_widget<any_input_field>().get(), 0);
    table->set_column_data(2, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13,
                           add_widget<interpreted_input_field<Money>>().get(), 0);
    table->set_column_data(3, u8"Note", u8"", FL_ALIGN_LEFT, 10, add_widget<any_input_field>().get(), 0);
    window.end();
    window.show();
    Fl::flush();
  }
};

std::vector<Row> rows_of(long count)
{
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (long n = 0; n < count; ++n) {
    auto const number = string_to_u8string(std::to_string(n + 1));
    rows.push_back({{number}, {u8"Køb af kontorartikler, æøå nr. " + number}, {number + u8",50"}, {u8""}});
  }
  return rows;
}

void fill_100000_rows_and_draw(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto const rows = rows_of(100'000);
  for (auto _ : state) {
    Grid grid(Expanding_input_table::display_only);
    grid.table->reserve_rows(100'000);
    for (auto const& row : rows) grid.table->append_row(row);
    grid.table->show_appended_rows();
    Fl::flush();
    state.PauseTiming();
    grid.window.hide();
    state.ResumeTiming();
  }
}

void scroll_100000_rows(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  Grid grid(Expanding_input_table::display_only);
  grid.table->reserve_rows(100'000);
  for (auto const& row : rows_of(100'000)) grid.table->append_row(row);
  grid.table->show_appended_rows();
  Fl::flush();
  int row = 0;
  for (auto _ : state) {
    row = (row + 50'017) % 100'000;
    grid.table->row_position(row);
    Fl::flush();
  }
}

void insert_row_into_10000(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  Grid grid(Expanding_input_table::expanding_input);
  grid.table->reserve_rows(10'000);
  for (auto const& row : rows_of(10'000)) grid.table->append_row(row);
  grid.table->show_appended_rows();
  grid.table->cursor_to(10, 1);
  Fl::flush();
  for (auto _ : state) {
    grid.table->insert_row();
    Fl::flush();
    state.PauseTiming();
    grid.table->delete_row(10);
    Fl::flush();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(fill_100000_rows_and_draw)->Unit(benchmark::kMillisecond);
BENCHMARK(scroll_100000_rows)->Unit(benchmark::kMillisecond);
BENCHMARK(insert_row_into_10000)->Unit(benchmark::kMillisecond);
