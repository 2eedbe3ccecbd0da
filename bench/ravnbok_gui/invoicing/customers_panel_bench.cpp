// The customers view of a book of 5,000 customers with two invoices each on
// a real display: the view built and drawn, as the main window shows it, and
// type-ahead from the top of the list to a shortcut near its end; and the
// invoice list of that book shown. "first_ms" is a view's first showing in
// the process: run a benchmark alone (--benchmark_filter) for a fresh
// process's. Needs an X display (run under xvfb-run).
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/customers_panel.hpp"
#include "ravnbok_gui/invoicing/invoices_panel.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

using namespace quorix;
namespace fs = std::filesystem;
using bench::have_display;

namespace {

constexpr int customer_count = 5'000;

// Shortcuts of every letter, the Danish ones last in the list.
std::u8string shortcut_of(int n)
{
  static char8_t const* const letters[] = {u8"a", u8"B", u8"k", u8"m", u8"S", u8"t", u8"æ", u8"Ø", u8"å"};
  return std::u8string(letters[n % 9]) + string_to_u8string(std::to_string(n));
}

struct Bench_book {
  fs::path home = fs::temp_directory_path() / ("ravnbok-customers-bench-" + std::to_string(::getpid()));
  std::unique_ptr<Ravnbok_user_files> files;
  General_settings general;
  Temporary_settings temporary;
  Book book;

  Bench_book()
  {
    fs::create_directories(home);
    files = std::make_unique<Ravnbok_user_files>(home, u8"Ravnbok\n", u8"Ravnbok");
    std::istringstream chart_text(
        "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
        "1000;Salg;i\n5600;Debitorer;a;&deb\n5820;Bank;a\n");
    std::istringstream vat_text("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n");
    Customers customers;
    std::map<Invoice_number, Invoice> invoices;
    long number = 1;
    for (int n = 0; n < customer_count; ++n) {
      Customer customer;
      customer.assign_uuid();
      customer.shortcut = shortcut_of(n);
      customer.name = u8"Kunde nummer " + string_to_u8string(std::to_string(n)) + u8" ApS";
      customer.email = u8"kunde@eksempel.dk";
      customers.add(customer);
      for (int i = 0; i < 2; ++i, ++number)
        invoices[Invoice_number(number)] = Invoice(customer.internal_uuid, Invoice_number(number),
                                                   Simple_date(2024, 3, 1), Simple_date(2024, 3, 31), Money(125.0));
    }
    book = Book(*files, general, temporary, u8"Benchmark", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                Layout(chart_text), Vat_codes(vat_text), {}, customers, {}, invoices,
                {true, Account_number(5600), Invoice_number(number)}, {});
  }
  ~Bench_book()
  {
    book = Book();
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
};

Bench_book& bench_book()
{
  static Bench_book b;
  return b;
}

// The view built in a shown window, as the main window builds it, and drawn.
Customers_panel* shown_view(Fl_Window& window, Customers_panel_context& context)
{
  return bench::show_view<Customers_panel>(window, Customers_panel_requests{}, bench_book().book, context);
}

void BM_customers_view_opens(benchmark::State& state)
{
  if (!have_display()) return state.SkipWithError("no display");
  bench_book();
  bench::Shown_window shown(1200, 800);
  Customers_panel_context context;
  static bench::First_round first;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Customers_panel* panel = nullptr;
    first.round([&] { panel = shown_view(shown.window, context); });
    state.PauseTiming();
    benchmark::DoNotOptimize(panel->get_table()->rows());
    bench::close_view(shown.window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}
BENCHMARK(BM_customers_view_opens)->Unit(benchmark::kMillisecond);

// The invoice list of the same book: 10,000 invoices with their balances
// from the journal, in priority order.
void BM_invoices_view_opens(benchmark::State& state)
{
  if (!have_display()) return state.SkipWithError("no display");
  auto const& book = bench_book().book;
  bench::Shown_window shown(1200, 800);
  static bench::First_round first;
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    Invoices_panel_context context;
    context.show_settled = true;
    Invoices_panel* panel = nullptr;
    first.round([&] { panel = bench::show_view<Invoices_panel>(shown.window, Invoices_panel_requests{}, book, context); });
    state.PauseTiming();
    benchmark::DoNotOptimize(panel->get_rows().size());
    bench::close_view(shown.window, panel);
    state.ResumeTiming();
  }
  first.report(state);
  cells.report(state);
}
BENCHMARK(BM_invoices_view_opens)->Unit(benchmark::kMillisecond);

void BM_customers_type_ahead(benchmark::State& state)
{
  if (!have_display()) return state.SkipWithError("no display");
  bench::Shown_window shown(1200, 800);
  Customers_panel_context context;
  auto& table = *shown_view(shown.window, context)->get_table();
  bench::Cells_drawn const cells;
  for (auto _ : state) {
    table.cursor_home();
    // The last letter of the Danish alphabet: its rows come last.
    table.handle_text_event(u8"å");
    bench::draw_now();
  }
  cells.report(state);
  if (table.get_cursor_position().row < customer_count / 9 * 8) state.SkipWithError("not found");
}
BENCHMARK(BM_customers_type_ahead)->Unit(benchmark::kMillisecond);

}  // namespace
