// From "Bogfør (F10)" with the folder chosen to the invoice posted, its PDF
// in the book's voucher store and copied out, in a book of 100,000 postings:
// the checks, the final PDF, the posting store, the posting and the copy.
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "quorix/non_negative_double.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/invoicing/invoice_pdf.hpp"
#include "ravnbok_gui/invoicing/invoice_posting.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

constexpr int journal_entries = 100'000;

Layout chart()
{
  std::istringstream in("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                        "1000;Salg;i;;S\n"
                        "5600;Debitorer;a;&deb\n"
                        "5820;Bank;a;b\n"
                        "6000;Salgsmoms;p\n");
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;6000;2020-01-01;25;1;Salgsmoms\n");
  return Vat_codes(in);
}

Company_information company()
{
  Company_information info;
  info[Company_information::official_name_key] = u8"Fyrtårn ApS";
  info[Company_information::cvr_key] = u8"12345678";
  info[Company_information::address_key] = u8"Havnegade 1, 5000 Odense C";
  info[Company_information::bank_name_key] = u8"Fynsbank";
  info[Company_information::bank_reg_key] = u8"1234";
  info[Company_information::bank_account_key] = u8"0001234567";
  return info;
}

fs::path made(fs::path const& folder)
{
  fs::create_directories(folder);
  return folder;
}

// A user folder with one debtor book of 100,000 postings, a customer and a
// product. Removed when the program ends.
struct Bench_book {
  Bench_book()
  {
    temporary.allow_late_entries = true;
    Customers customers;
    ravn.assign_uuid();
    ravn.shortcut = u8"ravn";
    ravn.name = u8"Ravn & Søn ApS";
    customers.add(ravn);
    hours.assign_uuid();
    hours.shortcut = u8"timer";
    hours.text = u8"Konsulenttimer";
    hours.unit = u8"stk";
    hours.unit_price = Money(850);
    hours.account = Account_number(1000);
    hours.vat_code = u8"S";
    Book book(user_files, general, temporary, u8"Benchmark", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
              chart(), vat_codes(), {}, customers, {hours}, {}, {true, Account_number(5600), Invoice_number(1)},
              company());
    auto journal = book.cget_journal();
    Simple_date date(2024, 1, 2);
    for (int voucher = 1; voucher <= journal_entries / 2; ++voucher) {
      if (voucher % 200 == 0) date += Simple_date::Days(1);
      auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
      Transaction_or_invoice_number const number{Journal::Transaction_number(voucher)};
      Money const amount(voucher % 9000 + 1);
      journal.add(Accounting_entry{number, date, u8"Salg, Ærø", Account_or_invoice_number(Account_number(5820)),
                                   amount},
                  stamp);
      journal.add(Accounting_entry{number, date, u8"Salg, Ærø", Account_or_invoice_number(Account_number(1000)),
                                   -amount},
                  stamp);
    }
    book.save(journal);
  }

  ~Bench_book()
  {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  fs::path const home = made(fs::temp_directory_path() / ("new_invoice_bench_" + std::to_string(::getpid())));
  fs::path const copies = made(home / "kopier");
  General_settings const general;
  Temporary_settings temporary;
  Ravnbok_user_files user_files{made(home / "bruger"), u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
  Customer ravn;
  Product hours;
};

int no_question(std::u8string const&, std::u8string const&, std::u8string const&, std::u8string const&) { return 0; }

void BM_post_new_invoice(benchmark::State& state)
{
  static Process_tempdir const tempdir{u8"ravnbok-bench-"};
  static Bench_book b;
  Book book(b.user_files, b.general, b.temporary, std::u8string(u8"Benchmark"));
  auto const templates = fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon";
  auto const attached_folder = Process_tempdir::make_subdir();
  Daybook_vouchers const attached(attached_folder / "liste", attached_folder, 0);
  int day = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Invoice_draft draft;
    draft.invoice_number = book.get_next_invoice_number();
    draft.customer = b.ravn;
    Invoice_item line;
    line.product(b.hours, book.cget_layout()).units(non_negative_double(2.0, non_negative_double()));
    draft.items = {line};
    draft.invoice_date = Simple_date(2024, 6, 1) + Simple_date::Days(day++ % 150);
    draft.due_date = draft.invoice_date + Simple_date::Days(14);
    draft.calculation = Invoice_calculation(book, draft.invoice_number, draft.invoice_date, draft.items, false);
    state.ResumeTiming();

    sanity_check(book, draft, no_question);
    auto const pdf = generate_invoice(book.cget_company_information(), templates, draft, u8"Hanne Ravn",
                                      u8"Ordre 4411", false, Process_tempdir::make_subdir());
    auto posting = new_invoice_posting_store(draft.invoice_number, pdf, attached);
    check_double_invoice_record(book, draft, no_question);
    check_invoice_posting(book, draft.calculation.daybook_entries, posting, draft.invoice_number);
    post_invoice(book, draft, posting, true);
    copy_invoice_pdf(pdf, b.copies);
  }
}
BENCHMARK(BM_post_new_invoice)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
