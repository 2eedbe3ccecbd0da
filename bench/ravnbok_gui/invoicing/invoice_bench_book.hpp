// A debtor book of 100,000 postings with one customer and one product, and
// a new invoice posted into it as "Bogfør (F10)" posts it once the folder is
// chosen: the checks, the final PDF, the posting store, the posting and the
// copy of the PDF. Beside it, a daybook of as many lines posted as the
// daybook view posts it, for comparison.
#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quorix/non_negative_double.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui/invoicing/invoice_pdf.hpp"
#include "ravnbok_gui/invoicing/invoice_posting.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"

namespace invoice_bench {

namespace fs = std::filesystem;
using namespace quorix;

constexpr int journal_entries = 100'000;
std::u8string const book_name = u8"Benchmark";

inline Layout chart()
{
  std::istringstream in("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                        "1000;Salg;i;;S\n"
                        "5600;Debitorer;a;&deb\n"
                        "5820;Bank;a;b\n"
                        "6000;Salgsmoms;p\n");
  return Layout(in);
}

inline Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;6000;2020-01-01;25;1;Salgsmoms\n");
  return Vat_codes(in);
}

inline Company_information company()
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

// Makes the book in the user folder, its journal of 100,000 postings
// written whole.
inline void make_book(Ravnbok_user_files& user_files, General_settings const& general,
                      Temporary_settings const& temporary)
{
  Customer ravn;
  ravn.assign_uuid();
  ravn.shortcut = u8"ravn";
  ravn.name = u8"Ravn & Søn ApS";
  Customers customers;
  customers.add(ravn);
  Product hours;
  hours.assign_uuid();
  hours.shortcut = u8"timer";
  hours.text = u8"Konsulenttimer";
  hours.unit = u8"stk";
  hours.unit_price = Money(850);
  hours.account = Account_number(1000);
  hours.vat_code = u8"S";
  Book book(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(),
            vat_codes(), {}, customers, {hours}, {}, {true, Account_number(5600), Invoice_number(1)}, company());
  auto journal = book.cget_journal();
  Simple_date date(2024, 1, 2);
  for (int voucher = 1; voucher <= journal_entries / 2; ++voucher) {
    if (voucher % 200 == 0) date += Simple_date::Days(1);
    auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
    Transaction_or_invoice_number const number{Journal::Transaction_number(voucher)};
    Money const amount(voucher % 9000 + 1);
    journal.add(Accounting_entry{number, date, u8"Salg, Ærø", Account_or_invoice_number(Account_number(5820)), amount},
                stamp);
    journal.add(
        Accounting_entry{number, date, u8"Salg, Ærø", Account_or_invoice_number(Account_number(1000)), -amount}, stamp);
  }
  book.save(journal);
}

inline int no_question(std::u8string const&, std::u8string const&, std::u8string const&, std::u8string const&)
{
  return 0;
}

// The book's next invoice to its customer: hours on a day and in a number
// that no invoice before it has together, so that the check for a double
// posting lets it pass however often it is run.
inline Invoice_draft next_draft(Book const& book)
{
  auto const issued = static_cast<int>(book.cget_invoices().size());
  Invoice_draft draft;
  draft.invoice_number = book.get_next_invoice_number();
  draft.customer = book.cget_customers().get_all().front();
  Invoice_item line;
  line.product(book.cget_products().front(), book.cget_layout())
      .units(non_negative_double(2.0 + issued / 150, non_negative_double()));
  draft.items = {line};
  draft.invoice_date = Simple_date(2024, 6, 1) + Simple_date::Days(issued % 150);
  draft.due_date = draft.invoice_date + Simple_date::Days(14);
  draft.calculation = Invoice_calculation(book, draft.invoice_number, draft.invoice_date, draft.items, false);
  return draft;
}

// What the dialogue does once the folder for the copy is chosen.
inline void post_invoice_as_the_dialogue_does(Book& book, Invoice_draft const& draft, Daybook_vouchers const& attached,
                                              fs::path const& copies)
{
  auto const templates = fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon";
  sanity_check(book, draft, no_question);
  auto const pdf = generate_invoice(book.cget_company_information(), templates, draft, u8"Hanne Ravn", u8"Ordre 4411",
                                    false, Process_tempdir::make_subdir());
  auto posting = new_invoice_posting_store(draft.invoice_number, pdf, attached);
  check_double_invoice_record(book, draft, no_question);
  check_invoice_posting(book, draft.calculation.daybook_entries, posting, draft.invoice_number);
  post_invoice(book, draft, posting, true);
  copy_invoice_pdf(pdf, copies);
}

// A daybook of as many lines as the invoice's, each its own voucher: a sale
// into the bank with VAT. Typed into the daybook first, as the daybook view
// stores it, so that the posting empties it.
inline std::vector<Daybook_entry> typed_daybook(Book& book, std::size_t lines)
{
  std::vector<Daybook_entry> daybook;
  auto voucher = book.cget_journal().get_all_entries().size();
  for (std::size_t i = 0; i < lines; ++i, ++voucher)
    daybook.push_back({string_to_u8string(std::to_string(voucher)), u8"2024-12-15", u8"Kontantsalg", u8"1000", u8"S",
                       u8"", string_to_u8string(std::to_string(100 + i) + ",00"), u8"b"});
  book.update_daybook(daybook);
  return daybook;
}

inline void post_daybook(Book& book, std::vector<Daybook_entry> const& daybook)
{
  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  book.commit_daybook_and_vouchers(daybook, posted, moved);
  if (!posted) throw std::runtime_error("the daybook was not posted");
}

}  // namespace invoice_bench
