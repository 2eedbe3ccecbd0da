// The daybook view on a real display (run under xvfb-run), over a book of
// 100,000 postings: a daybook of 2,000 lines, and one of 100,000, opened and
// drawn; one cell typed and the grid and balance line brought up to date;
// the check and simulated posting of 2,000 lines shown; and 100 typed lines
// posted, from the confirmation to the empty daybook drawn.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "bench/ravnbok_gui/daybook/daybook_bench_book.hpp"
#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_panel.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"

using namespace quorix;
using bench::daybook::bench_book;

namespace {

// The daybook shown in a window already exposed, as the main window shows
// it, and drawn.
struct View {
  explicit View(Book& book) { panel = show(book, context); }

  static Daybook_panel* show(Book& book, Daybook_panel_context& context)
  {
    return bench::show_view<Daybook_panel>(shown().window, Daybook_requests{}, book, bench_book().temporary, context);
  }

  static bench::Shown_window& shown()
  {
    static bench::Shown_window window(1100, 800);
    return window;
  }

  ~View() { bench::close_view(shown().window, panel); }

  Daybook_panel_context context;
  Daybook_panel* panel = nullptr;
};

// The print offer after a posting, closed as soon as it is up.
void close_next_question(void*)
{
  if (auto* const question = Fl::modal())
    question->hide();
  else
    Fl::repeat_timeout(0.0005, close_next_question);
}

// Shows the book's daybook in a new view each round, drawn, as the menu does.
void open_the_daybook(benchmark::State& state, bench::First_round& first, Book& book)
{
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Daybook_panel_context context;
    Daybook_panel* panel = nullptr;
    first.round([&] { panel = View::show(book, context); });
    state.PauseTiming();
    state.counters["rows"] = static_cast<double>(panel->get_table()->rows());
    bench::close_view(View::shown().window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}

void OpenADaybookOf2000Lines(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  b.book.update_daybook(b.daybook());
  static bench::First_round first;
  open_the_daybook(state, first, b.book);
}
BENCHMARK(OpenADaybookOf2000Lines)->Unit(benchmark::kMillisecond);

// A daybook of 100,000 lines, each with a text of its own, opened and drawn:
// its columns are measured from what the rows hold.
void OpenADaybookOf100000Lines(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  auto rows = b.daybook(100'000, 1);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) rows[i].text += u8" " + string_to_u8string(std::to_string(i));
  b.book.update_daybook(rows);
  static bench::First_round first;
  open_the_daybook(state, first, b.book);
}
BENCHMARK(OpenADaybookOf100000Lines)->Unit(benchmark::kMillisecond);

// A typed amount committed with Enter, as the user does it.
void OneChangedCellOf2000Lines(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  b.book.update_daybook(b.daybook());
  View view(b.book);
  auto& table = *view.panel->get_table();
  table.cursor_to(1000, 5);
  int edit = 0;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    table.start_editing(1000, 5, string_to_u8string(std::to_string(++edit % 1000) + ",25"));
    Fl::e_keysym = FL_Enter;
    Fl::e_state = 0;
    Fl::e_text = const_cast<char*>("\r");
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, &View::shown().window);
    bench::draw_now();
    table.cursor_to(1000, 5);
  }
  cells.report(state);
  if (!table.is_dirty()) state.SkipWithError("the cell was not changed");
}
BENCHMARK(OneChangedCellOf2000Lines)->Unit(benchmark::kMillisecond);

// One key as the user types it: FLTK's keyboard event to the window, drawn.
// The text is copied: FLTK changes its case when no widget takes the key.
void type_key(Fl_Window& window, int key, char const* text)
{
  static char typed[8];
  std::strncpy(typed, text, sizeof typed - 1);
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = typed;
  Fl::e_length = static_cast<int>(std::strlen(typed));
  Fl::handle(FL_KEYBOARD, &window);
  bench::draw_now();
}

// The floor of a typed key: a bare Fl_Input with the focus, its text as long
// as a daybook line's text.
void TypeAKeyInABareInput(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  Fl_Window window(400, 100, "Bart felt");
  auto* const input = new Fl_Input(100, 30, 200, 25, "Tekst");
  window.end();
  input->take_focus();
  bench::show_and_draw(window);
  int typed = 0;
  for (auto _ : state) {
    if (++typed % 20 == 0) {
      state.PauseTiming();
      input->value("Kvittering");
      bench::draw_now();
      state.ResumeTiming();
    }
    type_key(window, 'a', "a");
  }
}
BENCHMARK(TypeAKeyInABareInput)->Unit(benchmark::kMicrosecond);

// A key typed in a cell of a daybook of 2,000 lines over a book of 100,000
// postings: the first of a cell's keys starts its editor, the next ones go
// to it. The cells are the text and the account, whose editor names the
// account as it is typed.
void TypeAKeyInACellOf2000Lines(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  b.book.update_daybook(b.daybook());
  View view(b.book);
  auto& table = *view.panel->get_table();
  bool const first_key = state.range(0) == 0;
  auto const column = static_cast<long>(state.range(1));
  char const* const text = column == static_cast<long>(Daybook_column::account) ? "2" : "a";
  table.take_focus();
  table.cursor_to(1000, column);
  bench::draw_now();
  int typed = 0;
  for (auto _ : state) {
    if (first_key || ++typed % 4 == 0) {
      state.PauseTiming();
      // Left as the user leaves it, the running balances brought up to date.
      if (table.editing()) type_key(View::shown().window, FL_Escape, "\033");
      table.cursor_to(1000, column);
      if (!first_key) type_key(View::shown().window, text[0], text);
      bench::draw_now();
      state.ResumeTiming();
    }
    type_key(View::shown().window, text[0], text);
  }
  if (!table.editing()) state.SkipWithError("the key started no editor");
  table.end_editing(true);
}
BENCHMARK(TypeAKeyInACellOf2000Lines)
    ->ArgNames({"in_editor", "column"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Unit(benchmark::kMicrosecond);

// What F8 shows before anything is written: the check and the simulated
// posting in its dialogue.
void SimulationOf2000Lines(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  b.book.update_daybook(b.daybook());
  View view(b.book);
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    std::ostringstream warnings;
    auto const entries = view.panel->check(view.panel->get_table()->get_result(true), &warnings);
    state.counters["postings"] = static_cast<double>(entries.size());
    bool commit = false;
    Accounting_entries_dialogue dialogue(u8"Ravnbok - Benchmark - Kassekladde posteret", b.book, entries, &commit);
    dialogue.end();
    bench::show_and_draw(dialogue);
    state.PauseTiming();
    dialogue.hide();
    state.ResumeTiming();
  }
  cells.report(state);
}
BENCHMARK(SimulationOf2000Lines)->Unit(benchmark::kMillisecond);

// Last: every round adds its postings to the book. Timed from the user's
// confirmation (the warnings accepted, or F10 in the simulation) on.
void Post100LinesIntoABookOf100000Postings(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  auto& b = bench_book();
  b.book.update_daybook({});
  View view(b.book);
  auto& table = *view.panel->get_table();
  // Repetitions go on from the numbers the earlier ones posted.
  static int voucher = 70'000;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    state.PauseTiming();
    table.populate_table(b.daybook(100, voucher));
    voucher += 50;
    state.ResumeTiming();
    Fl::add_timeout(0.0, close_next_question);
    view.panel->commit_handler_nowarn();
    bench::draw_now();
    if (table.rows() != 1) return state.SkipWithError("nothing was posted");
  }
  state.counters["journal_entries"] = static_cast<double>(b.book.cget_journal().size());
  cells.report(state);
}
BENCHMARK(Post100LinesIntoABookOf100000Postings)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
