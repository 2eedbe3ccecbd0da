// The account sheet view on a real display and the printout of every
// sheet: a book of 100,000 entries in which one account holds 30,000,
// shown from nothing to drawn; and the sheets of all 300 accounts printed
// into one landscape PDF file. Needs an X display (run under xvfb-run).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <unistd.h>

#include "bench/ravnbok_gui/report_bench_book.hpp"
#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/account_sheet_panel.hpp"
#include "ravnbok_gui/reports/account_sheet_rules.hpp"
#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

using namespace quorix;

namespace {

// The program has drawn its main window in the font before any view is
// asked for: the font system's first use is not the view's.
bool have_warm_display()
{
  static bool const warm = [] {
    if (!bench::have_display()) return false;
    Fl_Window window(200, 50, "warm-up");
    window.end();
    bench::show_and_draw(window);
    window.hide();
    Fl::check();
    return true;
  }();
  return warm;
}

// The bank holds 30,000 of the 100,000 entries.
Book const& book()
{
  static Book const b = bench::report_book_with_bank_fifths(3);
  return b;
}

// The view built into the main window's place and drawn on the screen: the
// sheet's rows read from the journal, the grid filled and drawn once.
void ShowAccountWith30000Entries(benchmark::State& state)
{
  if (!have_warm_display()) return state.SkipWithError("no display");
  auto const& b = book();
  bench::Shown_window shown;
  static bench::First_round first;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Account_sheet_panel_context context;
    context.account = Account_number(bench::bank_account());
    Account_sheet_panel* panel = nullptr;
    first.round([&] { panel = bench::show_view<Account_sheet_panel>(shown.window, b, Account_sheet_requests{}, context); });
    state.PauseTiming();
    if (panel->get_table()->rows() != 30'000) state.SkipWithError("not the account of 30,000 entries");
    bench::close_view(shown.window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}
BENCHMARK(ShowAccountWith30000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The printout of the whole range, as the dialogue makes it once the PDF
// file is chosen.
void PrintAllAccountSheetsToPdf(benchmark::State& state)
{
  if (!have_warm_display()) return state.SkipWithError("no display");
  auto const& b = book();
  auto const file = std::filesystem::temp_directory_path() / ("account-sheets-" + std::to_string(getpid()) + ".pdf");
  for (auto _ : state) {
    Account_sheet_panel_context context;
    context.date_from = b.get_date_from();
    context.date_to = b.get_date_to();
    Fl_Group::current(nullptr);
    Invisible_account_sheet_table table(b, context);
    auto const& layout = b.cget_layout();
    auto const accounts = accounts_to_print(b, layout.first_proper_account(), layout.last_proper_account());
    auto printer = Text_printer::get_pdf_text_printer(file, look_and_feel.print_width_chars, Text_printer::landscape);
    print_account_sheets(b, accounts, table, context, *printer);
    printer.reset();
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(PrintAllAccountSheetsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
