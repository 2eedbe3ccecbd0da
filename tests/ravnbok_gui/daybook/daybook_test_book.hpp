// A small book of 2024 for the daybook's rules, kept in a user folder of its
// own: accounts shown in the daybook, VAT codes with a deduction factor, a
// rate with a remainder and a rate that starts later, debtor accounting with
// one open invoice, and three posted vouchers (17, F7 and 19). Account 5900
// has the shortcut "5800", the number of another account.
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"
#include "tests/support/test_support.hpp"

namespace quorix::daybook_test {

using Account = Account_number;
using Voucher = Transaction_number;

// Lines may stop early, as "1500;Overskrift;t" does; the fields left out are empty. The VAT code
// on an account is what default_vat_code finds for it. The account with "&or" receives the carried
// result in post_close_entries, which throws without it.
inline constexpr std::string_view chart_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i;s;U;;ja\n"
    "1100;Repræsentation;o;;R;;ja\n"
    "1200;Varekøb;o;kø;I;;ja\n"
    "1300;Husleje;o;;;;ja\n"
    "1400;Bøger;o;;B;;ja\n"
    "1410;Licenser;o;;L;;ja\n"
    "1500;Overskrift;t\n"
    "1900;Periodens resultat;si;&pr;;1000\n"
    "5600;Debitorer;a;&deb;;;ja\n"
    "5800;Kasse;a;;;;ja\n"
    "5820;Bank;a;b;;;ja\n"
    "5900;Opsparing;a;5800;;;ja\n"
    "5950;Depositum;a\n"
    "6000;Salgsmoms;p;;;;ja\n"
    "6010;Købsmoms;p;kmoms;;;ja\n"
    "7000;Årets resultat;p;&or\n";

// The account may be given by shortcut: "kmoms" is 6010. At 12,5 % the VAT is a ninth of the gross
// amount, so 1,00 holds 0,111..., which must be rounded. Code L starts in 2030 and is thus not yet
// in force in the book's period.
inline constexpr std::string_view vat_text =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "U;6000;2020-01-01;25;1;salgsmoms\n"
    "I;kmoms;2020-01-01;25;1;købsmoms\n"
    "R;6010;2020-01-01;25;0,25;repræsentation\n"
    "B;6010;2020-01-01;12,5;1;bøger\n"
    "L;6010;2030-01-01;25;1;licenser fra 2030\n";

// A function, not the literal prefix: u8(x) calls it, while u8"x" is still a literal. The result
// owns its bytes, so the view passed in may be short-lived.
inline std::u8string u8(std::string_view text) { return std::u8string(as_u8string_view(text)); }

// The text is the last parameter because it has a default, but the third field of the entry. The
// braces follow the entry's order.
inline Daybook_entry row(std::string_view voucher, std::string_view date, std::string_view account,
                         std::string_view vat, std::string_view debit, std::string_view credit,
                         std::string_view contra, std::string_view text = "tekst")
{
  return {u8(voucher), u8(date), u8(text), u8(account), u8(vat), u8(debit), u8(credit), u8(contra)};
}

inline Account_or_invoice_number target(std::string_view text)
{
  return Account_or_invoice_number(std::string(text));
}

// The amount is signed: debit is positive and credit negative, so the postings of a voucher must
// add up to zero.
inline Accounting_entry posting(std::string_view voucher, std::string_view date, std::string_view account,
                                std::string_view amount, std::string_view text = "tekst")
{
  return {Transaction_or_invoice_number(std::string(voucher)), Simple_date(std::string(date)), u8(text),
          target(account), Money(amount)};
}

// "row/column=text" for each write, for readable comparisons.
inline std::vector<std::string> shown(std::vector<Cell_write> const& writes)
{
  std::vector<std::string> lines;
  // The column is printed as its number, so the voucher is 0, the date 1 and the contra account 7.
  for (auto const& w : writes)
    lines.push_back(std::to_string(w.row) + "/" + std::to_string(static_cast<int>(w.column)) + "=" +
                    u8string_to_string(w.text));
  return lines;
}

// The books live in memory where the system offers it: they write and sync
// many small files.
inline std::optional<std::string> memory_backed_temporary_folder()
{
  // The folder must be writable, not just present. Otherwise the value of TMPDIR is passed on, or
  // nullopt if it is unset.
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  char const* configured = std::getenv("TMPDIR");
  return configured ? std::optional<std::string>(configured) : std::nullopt;
}

// Writes a complete book to disk and opens it again, so tests work on what was read back from
// files. Members are constructed in the order they are declared and destroyed in reverse, and the
// folders and settings that the book uses rely on that.
class Test_book {
public:
  // Shared by the customer and the invoice; the invoice finds its customer by it.
  static inline std::string const customer_uuid = "7d1e4a52-9c3b-4f6e-8a21-0b5c3d9e6f10";

  Test_book()
  {
    // The period lies in the past: its dates would all be late.
    temporary.allow_late_entries = true;
    Customer customer;
    customer.internal_uuid = customer_uuid;
    customer.shortcut = u8"ravn";
    customer.name = u8"Ravn & Søn ApS";
    Customers customers;
    customers.add(customer);
    std::map<Invoice_number, Invoice> invoices;
    // The total of 500 is the amount that voucher F7 posts to the invoice in the journal below.
    invoices.emplace(Invoice_number(7), Invoice(customer_uuid, Invoice_number(7), Simple_date(2024, 3, 2), {},
                                                Money(500)));
    std::istringstream chart_in{std::string(chart_text)};
    std::istringstream vat_in{std::string(vat_text)};
    {
      // The inner scope ends this book's life before the same book is opened by name further down.
      Book created(user_files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                   Layout(chart_in), Vat_codes(vat_in), {}, customers, {}, invoices,
                   {true, Account(5600), Invoice_number(8)}, {});
      // A copy: postings added to it reach the book when it is saved.
      auto journal = created.cget_journal();
      // Each voucher adds up to zero. For F7 that is 500 - 400 - 100, where 100 is 25 % VAT on
      // 400. Number 18 is left free between 17 and 19, which the tests of suggested numbers use.
      for (auto const& p : {posting("17", "2024-03-01", "1300", "1.000,00"), posting("17", "2024-03-01", "5820", "-1.000,00"),
                            posting("F7", "2024-03-02", "F7", "500,00"), posting("F7", "2024-03-02", "1000", "-400,00"),
                            posting("F7", "2024-03-02", "6000", "-100,00"), posting("19", "2024-03-05", "5800", "200,00"),
                            posting("19", "2024-03-05", "5820", "-200,00")})
        journal.add(p, u8"2024-03-05T10:00:00");
      created.save(journal);
    }
    book = Book(user_files, general, temporary, name);
  }

  std::u8string const name = u8"Ravn ApS 2024";
  // Must come before home, which is to be created in the folder that TMPDIR names by then.
  test_support::Scoped_env temporary_folder{"TMPDIR", memory_backed_temporary_folder()};
  test_support::Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
  // Starts empty and is assigned at the end of the constructor, once the files exist. Being last,
  // it is destroyed before the folder it lives in.
  Book book;
};

}  // namespace quorix::daybook_test
