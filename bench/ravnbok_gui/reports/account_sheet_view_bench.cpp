// The account sheet view on a real display and the printout of every
// sheet: a book of 100,000 entries in which one account holds 30,000,
// shown from nothing to drawn; and the sheets of all 300 accounts printed
// into one landscape PDF file. Needs an X display (run under xvfb-run).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <unistd.h>

#include "bench/ravnbok_engine/bench_chart.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/account_sheet_panel.hpp"
#include "ravnbok_gui/reports/account_sheet_rules.hpp"
#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

using namespace quorix;

namespace {

bool have_display()
{
  static bool const opened = [] {
    if (!std::getenv("DISPLAY")) return false;
    fl_open_display();
    look_and_feel = program_look_and_feel(non_negative_double(1.0, non_negative_double()));
    look_and_feel.init_fltk_colours();
    // The program has drawn its main window in the font before any view is
    // asked for: the font system's first use is not the view's.
    Fl_Window window(200, 50, "warm-up");
    window.end();
    window.show();
    Fl::flush();
    window.hide();
    Fl::check();
    return true;
  }();
  return opened;
}

constexpr int big = 2;

int other_account(int n) { return bench::account_number(n % bench::account_count == big ? big + 1 : n % bench::account_count); }

// 50,000 vouchers of two postings; 30,000 of them post on the big account.
Book const& book()
{
  static Book const b = [] {
    Journal journal;
    Simple_date date(2024, 1, 1);
    for (int voucher = 1; voucher <= 50'000; ++voucher) {
      if (voucher % 137 == 0) date += Simple_date::Days(1);
      auto const text = string_to_u8string("Salg, faktura " + std::to_string(voucher) + ", Ærø");
      Money const amount(static_cast<double>(voucher % 900'000 + 1) / 100.0);
      Transaction_or_invoice_number const number{Transaction_number(voucher)};
      int const first = voucher % 5 < 3 ? bench::account_number(big) : other_account(voucher * 7);
      auto const stamp = string_to_u8string(date.iso() + "T16:42:07Z|bo|bo@ravn.dk|mac");
      journal.add(Accounting_entry{number, date, text, Account_or_invoice_number(Account_number(first)), amount}, stamp);
      journal.add(Accounting_entry{number, date, text,
                                   Account_or_invoice_number(Account_number(other_account(voucher * 13 + 1))), -amount},
                  stamp);
    }
    return Book(u8"Benchmark", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), bench::chart(), {}, {},
                std::move(journal));
  }();
  return b;
}

// From nothing to the view drawn on the screen: the sheet's rows read from
// the journal, the grid filled and the window drawn once.
void ShowAccountWith30000Entries(benchmark::State& state)
{
  if (!have_display()) return state.SkipWithError("no display");
  auto const& b = book();
  for (auto _ : state) {
    Account_sheet_panel_context context;
    context.account = Account_number(bench::account_number(big));
    Fl_Window window(look_and_feel.panel_width, look_and_feel.panel_height, "bench");
    auto* const panel = new Account_sheet_panel(b, {}, context);
    window.end();
    window.resizable(panel);
    window.show();
    Fl::flush();
    if (panel->get_table()->rows() != 30'000) state.SkipWithError("not the account of 30,000 entries");
    state.PauseTiming();
    window.hide();
    Fl::check();
    state.ResumeTiming();
  }
}
BENCHMARK(ShowAccountWith30000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The printout of the whole range, as the dialogue makes it once the PDF
// file is chosen.
void PrintAllAccountSheetsToPdf(benchmark::State& state)
{
  if (!have_display()) return state.SkipWithError("no display");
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
