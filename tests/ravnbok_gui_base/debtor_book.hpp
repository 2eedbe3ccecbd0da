// A book of 2024 in a user folder of its own that keeps debtor accounts,
// with one customer and, when asked, three posted invoices: F1 owed in
// full, F2 owed in part and F3, a credit note, paid out.
#pragma once

#include <map>
#include <string>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace gui_base_test {

using namespace quorix;

// Builds a book in memory from the shared chart, customer and VAT fixtures, with its files under a
// temporary directory. With invoices, it also posts their entries to a journal, saves that and
// opens the book again by name, so a test works on what was read back from disk. Without invoices
// the constructor returns early, and the book stays as first constructed, neither saved nor
// reopened here.
class Debtor_book {
public:
  explicit Debtor_book(bool debtor = true, bool with_invoices = true)
  {
    std::string text(book_edit_fixture::chart_text);
    Book::Debtor_accounting_info info;
    if (debtor) {
      // The chart text must contain ";deb;": if it is not found, replace throws std::out_of_range.
      // Only the first occurrence changes.
      text.replace(text.find(";deb;"), 5, ";&deb;");
      // The last number is one past the invoices made below: 4 after 1 to 3, or 1 when there are
      // none.
      info = {true, Account_number(5600), Invoice_number(with_invoices ? 4 : 1)};
    }
    std::map<Invoice_number, Invoice> invoices;
    if (with_invoices) {
      invoices[Invoice_number(1)] = invoice(1, Simple_date(2024, 3, 1), Simple_date(2024, 3, 15), Money(1250LL));
      invoices[Invoice_number(2)] = invoice(2, Simple_date(2024, 3, 5), Simple_date(2024, 3, 19), Money(500LL));
      invoices[Invoice_number(3)] = invoice(3, Simple_date(2024, 3, 8), Simple_date(), Money(-250LL));
    }
    book = Book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1),
                Simple_date(2024, 12, 31), book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {},
                book_edit_fixture::one_customer(), {}, invoices, info, {});
    if (!with_invoices) return;
    auto journal = book.cget_journal();
    // Adds two entries under one voucher, amount to debit and -amount to credit, so each voucher
    // sums to zero.
    auto const post = [&journal](char8_t const* voucher, Simple_date date, Account_or_invoice_number debit,
                                 Account_or_invoice_number credit, long long amount) {
      Transaction_or_invoice_number const number{std::u8string(voucher)};
      journal.add(Accounting_entry{number, date, u8"Postering", debit, Money(amount)}, u8"2024-03-10T10:00:00");
      journal.add(Accounting_entry{number, date, u8"Postering", credit, Money(-amount)}, u8"2024-03-10T10:00:00");
    };
    post(u8"F1", Simple_date(2024, 3, 1), Invoice_number(1), Account_number(1000), 1250);
    post(u8"F2", Simple_date(2024, 3, 5), Invoice_number(2), Account_number(1000), 500);
    // Invoice 2 goes from 500 to 500 - 200 = 300 still owed.
    post(u8"1", Simple_date(2024, 3, 9), Account_number(5820), Invoice_number(2), 200);
    post(u8"F3", Simple_date(2024, 3, 8), Account_number(1000), Invoice_number(3), 250);
    // Brings invoice 3 from -250 back to 0.
    post(u8"2", Simple_date(2024, 3, 9), Invoice_number(3), Account_number(5820), 250);
    book.save(journal);
    // Drops the old book's state first; otherwise the new one would be constructed while the old
    // still existed.
    book = Book();
    book = Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
  }

  // Declaration order matters: user_files is initialised from home, and book, declared last, is
  // destroyed before the settings and the directory.
  test_support::Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
  Book book;

private:
  static Invoice invoice(int n, Simple_date date, Simple_date due, Money total)
  {
    return Invoice(book_edit_fixture::ravn_customer_uuid, Invoice_number(n), date, due, total);
  }
};

}  // namespace gui_base_test
