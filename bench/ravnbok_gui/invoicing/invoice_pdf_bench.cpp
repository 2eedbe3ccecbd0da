/*
 * Times how long generate_invoice takes to make the PDF of a fixed invoice, with no book behind
 * it. The chart serves only to build the invoice's items, and the totals are written in by hand.
 * Invoice and company details are made once before the loop, so that an iteration times the PDF
 * alone.
 */
#include "ravnbok_gui/invoicing/invoice_pdf.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "quorix/non_negative_double.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

// A chart just large enough for the invoice: the product's account 1000 and the VAT account 6000
// must be among its rows.
Layout chart()
{
  std::istringstream in("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                        "1000;Salg;i\n5600;Debitorer;a\n6000;Salgsmoms;p\n");
  return Layout(in);
}

// Thirty lines of hours: two pages, the totals, payment text and greeting on
// the second.
Invoice_draft two_page_invoice()
{
  auto const layout = chart();
  Product hours;
  hours.assign_uuid();
  hours.shortcut = u8"timer";
  hours.text = u8"Konsulentbistand, udvikling af bogføringsprogram";
  hours.unit = u8"time";
  hours.unit_price = Money(850);
  hours.account = Account_number(1000);
  hours.vat_code = std::u8string(u8"S");
  Invoice_draft d;
  d.invoice_number = Invoice_number(117);
  d.customer.name = u8"Ravn & Søn ApS";
  d.customer.address1 = u8"Strandvejen 7";
  d.customer.address2 = u8"8000 Aarhus C";
  for (int i = 0; i < 30; ++i) {
    Invoice_item item;
    item.product(hours, layout).units(non_negative_double(1.5, non_negative_double()));
    d.items.push_back(item);
  }
  d.invoice_date = Simple_date(2024, 3, 1);
  d.due_date = Simple_date(2024, 3, 15);
  // No book calculates these, so they must be changed along with the items: 30 × 1.5 × 850 =
  // 38250, 25 % of it is 9562.5, and together they make 47812.5.
  d.calculation.vat_liable_subtotal = Money(38250);
  d.calculation.vat_per_vat_code = {{Vat_spec{u8"S", u8"6000", Simple_date(2020, 1, 1), 25, 1, u8""}, Money(9562.5)}};
  d.calculation.vat_total = Money(9562.5);
  d.calculation.invoice_total = Money(47812.5);
  return d;
}

Company_information company()
{
  Company_information info;
  info[u8"firmanavn"] = u8"Fyrtårn ApS";
  info[u8"cvr"] = u8"12345678";
  info[u8"firmaadr"] = u8"Havnegade 1, 5000 Odense C";
  info[u8"firmabanknavn"] = u8"Fynsbank";
  info[u8"firmabankreg"] = u8"1234";
  info[u8"firmabankkonto"] = u8"0001234567";
  // The doubled backslash puts a backslash and the letter n into the text, not a line break.
  info[u8"hilsen"] = u8"Med venlig hilsen\\nFyrtårn ApS";
  return info;
}

// The whole of one draft: templates read, laid out, written, synced and
// renamed into place.
void BM_generate_two_page_invoice(benchmark::State& state)
{
  // The process number keeps runs at the same time out of each other's folder.
  auto const folder = fs::temp_directory_path() / ("ravnbok-invoice-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto const templates = fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon";
  auto const invoice = two_page_invoice();
  auto const info = company();
  for (auto _ : state) {
    auto const file = generate_invoice(info, templates, invoice, u8"Hanne Ravn", u8"Ordre 4411", true, folder);
    // Removing the file is not timed, and it leaves the folder without the last PDF before the
    // next iteration.
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_generate_two_page_invoice)->Unit(benchmark::kMillisecond);

}  // namespace
