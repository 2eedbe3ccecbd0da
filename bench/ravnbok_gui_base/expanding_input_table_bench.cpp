// The grid widget on a real display beside FLTK's own Fl_Table drawing the
// same texts in the same font: filling 100,000 rows and drawing the table
// once, scrolling to the middle and drawing again, and inserting a row into
// a table of 10,000. Each window is exposed before the clock runs and every
// draw waits for the X server; the "cells" counter is the cells drawn per
// iteration, so a benchmark that draws nothing shows 0. Needs an X display
// (run under xvfb-run). Both tables have the same window, column widths,
// font and shown texts.
//
// On the 8-core development machine, both sides' repetitions interleaved at
// random (--benchmark_enable_random_interleaving, 9 repetitions, medians,
// taskset -c 5,6): filling and drawing 100,000 rows took the grid 7.9-9.9 ms
// beside Fl_Table's 6.7-7.6 ms (1.04-1.47x) at load 6-7, and 1.39-1.80x at
// load 13; scrolling draws at par. What the grid pays beyond Fl_Table is
// mostly its fresh cell array faulted in on huge pages each fill, where
// Fl_Table's vector reuses heap memory the previous fill faulted in.
#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Table.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "quorix/money.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

using namespace quorix;

namespace {

constexpr int window_width = 1000;
constexpr int window_height = 700;

struct Cell {
  std::u8string text;
  bool valid = true;
};
using Row = std::vector<Cell>;

std::vector<Row> const& rows_of(long count)
{
  static std::vector<Row> rows;
  if (static_cast<long>(rows.size()) < count) {
    rows.clear();
    rows.reserve(static_cast<std::size_t>(count));
    for (long n = 0; n < count; ++n) {
      auto const number = string_to_u8string(std::to_string(n + 1));
      // Amounts as the reports hand them over: in their shown form, so both
      // tables draw the same texts.
      auto const amount = Money(std::u8string_view(number + u8",50")).to_u8string(true);
      rows.push_back({{number}, {u8"Køb af kontorartikler, æøå nr. " + number}, {amount}, {u8""}});
    }
  }
  return rows;
}

long counted_cells = 0;

class Counted_grid : public Expanding_input_table {
public:
  using Expanding_input_table::Expanding_input_table;
  void draw_non_edit_cell(long row, long column, int x, int y, int w, int h) override
  {
    ++counted_cells;
    Expanding_input_table::draw_non_edit_cell(row, column, x, y, w, h);
  }
};

struct Grid {
  Fl_Window window{window_width, window_height, "bench"};
  Counted_grid* table;

  explicit Grid(Expanding_input_table::Style style)
  {
    table = add_widget<Counted_grid>(0, 0, window_width, window_height, 4, style).get();
    table->col_header(1);
    table->row_header(1);
    table->set_column_data(0, u8"Bilag", u8"", FL_ALIGN_RIGHT, 8, add_widget<any_input_field>().get(), 0);
    // Fixed widths, as the plain table's: an auto-fit column would be wider.
    table->set_column_data(1, u8"Tekst", u8"", FL_ALIGN_LEFT, 25, add_widget<any_input_field>().get(), 0);
    table->set_column_data(2, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13,
                           add_widget<interpreted_input_field<Money>>().get(), 0);
    table->set_column_data(3, u8"Note", u8"", FL_ALIGN_LEFT, 10, add_widget<any_input_field>().get(), 0);
    window.end();
    bench::show_and_draw(window);
  }

  void fill(long count)
  {
    table->reserve_rows(count);
    for (auto const& row : rows_of(count)) {
      if (table->rows() == count) break;
      table->append_row(row);
    }
    table->show_appended_rows();
  }
};

// FLTK's own table as its documentation draws one: the texts in a vector of
// rows, each cell a box, a frame and its text in the grid's font.
class Plain_table : public Fl_Table {
public:
  Plain_table() : Fl_Table(0, 0, window_width, window_height)
  {
    cols(4);
    col_header(1);
    row_header(1);
    col_header_height(look_and_feel.row_height);
    static constexpr int widths[] = {8, 25, 13, 10};
    for (int c = 0; c < 4; ++c) col_width(c, look_and_feel.number_chars_to_pixel_width(widths[c]));
    end();
  }

  void fill(long count)
  {
    texts.reserve(static_cast<std::size_t>(count));
    for (auto const& row : rows_of(count)) {
      if (static_cast<long>(texts.size()) == count) break;
      auto& stored = texts.emplace_back();
      for (std::size_t c = 0; c < stored.size(); ++c) stored[c] = as_string_view(row[c].text);
    }
    rows(1);
    row_height(0, look_and_feel.row_height);
    rows(static_cast<int>(texts.size()));
    redraw();
  }

  std::vector<std::array<std::string, 4>> texts;

protected:
  void draw_cell(TableContext context, int row, int column, int x, int y, int w, int h) override
  {
    static constexpr char const* headings[] = {"Bilag", "Tekst", "Beløb", "Note"};
    static constexpr Fl_Align alignments[] = {FL_ALIGN_RIGHT, FL_ALIGN_LEFT, FL_ALIGN_RIGHT, FL_ALIGN_LEFT};
    switch (context) {
    case CONTEXT_STARTPAGE:
      look_and_feel.font_select();
      return;
    case CONTEXT_COL_HEADER:
      draw_header(headings[column], FL_ALIGN_CENTER, x, y, w, h);
      return;
    case CONTEXT_ROW_HEADER:
      draw_header(std::to_string(row + 1).c_str(), FL_ALIGN_LEFT, x, y, w, h);
      return;
    case CONTEXT_CELL:
      ++counted_cells;
      fl_draw_box(FL_FLAT_BOX, x, y, w, h, FL_WHITE);
      fl_draw_box(FL_BORDER_FRAME, x, y, w, h, FL_WHITE);
      fl_push_clip(x + 2, y + 2, w - 4, h - 4);
      fl_color(FL_BLACK);
      fl_draw(texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].c_str(), x + 2, y + 2, w - 4,
              h - 4, alignments[column], nullptr, 0);
      fl_pop_clip();
      return;
    default:
      return;
    }
  }

private:
  static void draw_header(char const* text, Fl_Align align, int x, int y, int w, int h)
  {
    fl_push_clip(x, y, w, h);
    fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text, x + 2, y, w - 4, h, align, nullptr, 0);
    fl_pop_clip();
  }
};

struct Plain {
  Fl_Window window{window_width, window_height, "bench"};
  Plain_table* table = new Plain_table;

  Plain()
  {
    window.end();
    bench::show_and_draw(window);
  }

  void fill(long count) { table->fill(count); }
};

void report_cells(benchmark::State& state, long drawn)
{
  state.counters["cells"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
  if (drawn == 0) state.SkipWithError("nothing was drawn");
}

// The window is built and exposed outside the clock: what counts is the
// fill and the one draw that follows it.
template <typename Table>
void fill_100000_rows_and_draw(benchmark::State& state, Table*)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  rows_of(100'000);
  long drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* const table = [] {
      if constexpr (std::is_same_v<Table, Grid>)
        return new Grid(Expanding_input_table::display_only);
      else
        return new Plain;
    }();
    counted_cells = 0;
    state.ResumeTiming();
    table->fill(100'000);
    bench::draw_now();
    state.PauseTiming();
    drawn += counted_cells;
    delete table;
    Fl::check();
    state.ResumeTiming();
  }
  report_cells(state, drawn);
}

template <typename Table>
void scroll_100000_rows(benchmark::State& state, Table*)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto table = [] {
    if constexpr (std::is_same_v<Table, Grid>)
      return std::make_unique<Grid>(Expanding_input_table::display_only);
    else
      return std::make_unique<Plain>();
  }();
  table->fill(100'000);
  bench::draw_now();
  counted_cells = 0;
  int row = 0;
  for (auto _ : state) {
    row = (row + 50'017) % 100'000;
    table->table->row_position(row);
    bench::draw_now();
  }
  report_cells(state, counted_cells);
}

void insert_row_into_10000(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  Grid grid(Expanding_input_table::expanding_input);
  grid.fill(10'000);
  grid.table->cursor_to(10, 1);
  bench::draw_now();
  long drawn = 0;
  for (auto _ : state) {
    counted_cells = 0;
    grid.table->insert_row();
    bench::draw_now();
    drawn += counted_cells;
    state.PauseTiming();
    grid.table->delete_row(10);
    bench::draw_now();
    state.ResumeTiming();
  }
  report_cells(state, drawn);
}

// Rows of a number, a text and an amount pasted from a single cell of an
// expanding grid that has none, and the draw after it; a paste brings at
// most 100,000 rows.
void paste_rows(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto const count = static_cast<std::size_t>(state.range(0));
  auto const& rows = rows_of(static_cast<long>(count));
  std::u8string text;
  for (std::size_t n = 0; n < count; ++n)
    text += rows[n][0].text + u8"\t" + rows[n][1].text + u8"\t" + rows[n][2].text + u8"\n";
  Grid grid(Expanding_input_table::expanding_input);
  // Emptied, it keeps the one row to paste into.
  grid.table->add_row();
  for (auto _ : state) {
    state.PauseTiming();
    grid.table->delete_all();
    grid.table->cursor_to(0, 0);
    bench::draw_now();
    state.ResumeTiming();
    grid.table->paste(text);
    bench::draw_now();
  }
}

}  // namespace

BENCHMARK_CAPTURE(fill_100000_rows_and_draw, grid, static_cast<Grid*>(nullptr))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fill_100000_rows_and_draw, fl_table, static_cast<Plain*>(nullptr))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll_100000_rows, grid, static_cast<Grid*>(nullptr))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll_100000_rows, fl_table, static_cast<Plain*>(nullptr))->Unit(benchmark::kMillisecond);
BENCHMARK(insert_row_into_10000)->Unit(benchmark::kMillisecond);
BENCHMARK(paste_rows)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
