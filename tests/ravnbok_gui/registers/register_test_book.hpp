// A book for the tests of the register views, kept in a user folder of its
// own: daybook lines posted the way the daybook posts them, voucher files
// attached to two of the vouchers, and on request an invoice in the journal.
// Vouchers 1, 2, 3 and 5 are posted; 4 is the gap.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace register_test {

using namespace quorix;

inline std::vector<Daybook_entry> posted_lines()
{
  return {{u8"1", u8"2024-01-10", u8"Kontantsalg", u8"1000", u8"", u8"", u8"500,00", u8"5820"},
          {u8"2", u8"2024-01-12", u8"Fragt", u8"1100", u8"", u8"80,00", u8"", u8"5820"},
          {u8"3", u8"2024-02-01", u8"Salg", u8"1000", u8"", u8"", u8"1.200,00", u8"5820"},
          {u8"5", u8"2024-02-03", u8"Fragt", u8"1100", u8"", u8"20,00", u8"", u8"5820"}};
}

class Register_test : public shell_test::Shell_test {
protected:
  // The lines above posted with their files: one on voucher 1, two on
  // voucher 3. With `invoice`, the journal also holds invoice F2 of
  // 1.250,00, its account the invoice itself.
  Book posted_book(bool invoice = false)
  {
    // The lines are of 2024, whenever the test runs.
    temporary.allow_late_entries = true;
    auto book = create(u8"Ravn ApS 2024", true);
    auto const file = [this](std::string const& name) {
      auto const path = files.path() / name;
      test_support::write_file(path, "%PDF-1.4\n% " + name + "\n");
      return path;
    };
    book.add_daybook_voucher(Transaction_or_invoice_number("1"), file("kvittering.pdf"));
    book.add_daybook_voucher(Transaction_or_invoice_number("3"), file("faktura.pdf"));
    book.add_daybook_voucher(Transaction_or_invoice_number("3"), file("følgeseddel.pdf"));
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    book.commit_daybook_and_vouchers(posted_lines(), posted, moved);
    if (!invoice) return book;
    auto journal = book.cget_journal();
    auto const stamp = u8"2024-03-01T10:00:00Z|bo|bo@ravn.dk|mac";
    auto const add = [&](char const* account, char const* amount) {
      journal.add(Accounting_entry{Transaction_or_invoice_number("F2"), Simple_date(2024, 3, 1), u8"Faktura 2",
                                   Account_or_invoice_number(std::string(account)), Money(std::string(amount))},
                  stamp);
    };
    add("F2", "1250,00");
    add("1000", "-1000,00");
    add("6000", "-250,00");
    book.save(journal);
    book = Book();
    return Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
  }

  test_support::Temp_dir files;
};

}  // namespace register_test
