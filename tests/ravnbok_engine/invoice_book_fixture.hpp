// A book of 2024 with debtor accounting, the VAT codes an invoice meets
// (25 %, 12,5 %, 0 %, a purchase code, one without a rate in 2024 and one
// whose VAT account is missing), two customers and invoice lines made from
// products, for the tests of invoice calculation, checks and posting.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/support/test_support.hpp"

namespace quorix::invoice_book_fixture {

using Account = Account_number;

// Only the leading columns are filled. The tests rest on 1000 and 1010 as income, on 5600 as the
// debtor account given to the book, and on 6000 for VAT, which also goes by the shortcut "sm". No
// row has 9999; adding one would give code X in vat_text its account.
inline constexpr std::string_view chart_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i\n"
    "1010;Salg uden moms;i\n"
    "5600;Debitorer;a;&deb\n"
    "5820;Bank;a;b\n"
    "6000;Salgsmoms;p;sm\n"
    "6010;Købsmoms;a\n";

// H names its account by the shortcut "sm", so its VAT lands on 6000 just as that of S does. K has
// the factor 0,5, and N has no row before 2025: on a date in 2024 it is a known code without a
// rate.
inline constexpr std::string_view vat_text =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "S;6000;2020-01-01;25;1;Salgsmoms\n"
    "H;sm;2020-01-01;12,5;1;Halv sats\n"
    "U;6000;2020-01-01;0;1;Momsfri\n"
    "K;6010;2020-01-01;25;0,5;Købsmoms\n"
    "N;6000;2025-01-01;25;1;Først fra 2025\n"
    "X;9999;2020-01-01;25;1;Ukendt konto\n";

inline Product product(std::u8string const& shortcut, std::string_view price, long account,
                       std::u8string const& vat_code, std::u8string const& unit = u8"")
{
  Product p;
  p.assign_uuid();
  p.shortcut = shortcut;
  p.text = u8"Vare " + shortcut;
  p.unit_price = Money(price);
  p.unit = unit;
  p.account = Account(account);
  p.vat_code = vat_code;
  return p;
}

// The chart is where product() finds the account. Without units the line keeps what product() gave
// it, so a product with no unit stands at its price.
inline Invoice_item line(Product const& p, Layout const& chart, std::optional<double> units = std::nullopt)
{
  Invoice_item item;
  item.product(p, chart);
  if (units) item.units(non_negative_double(*units, non_negative_double()));
  return item;
}

inline Invoice_item text_line(std::u8string const& text)
{
  Invoice_item item;
  item.text(text);
  return item;
}

class Invoice_book_test : public testing::Test {
protected:
  Invoice_book_test()
  {
    // The tests' dates lie long back.
    temporary.allow_late_entries = true;
    ravn.assign_uuid();
    ravn.shortcut = u8"ravn";
    ravn.name = u8"Ravn & Søn ApS";
    krage.assign_uuid();
    krage.shortcut = u8"krage";
    krage.name = u8"Krage I/S";
    Customers customers;
    customers.add(ravn);
    customers.add(krage);
    // The braces matter: with parentheses this would declare a function, not a stream.
    std::istringstream chart{std::string(chart_text)};
    std::istringstream vat{std::string(vat_text)};
    book = Book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1),
                Simple_date(2024, 12, 31), Layout(chart), Vat_codes(vat), {}, customers, {}, {},
                {true, Account(5600), Invoice_number(1)}, {});
  }

  Layout const& chart() const { return book.cget_layout(); }

  // Members are made in this order and destroyed in the reverse: TMPDIR is set before home is made
  // and stays so until home is gone, user_files needs the path of home, and book gets its contents
  // in the constructor body, once the rest exists.
  test_support::Scoped_env temporary_folder{
      "TMPDIR", ::access("/dev/shm", W_OK) == 0 ? std::optional<std::string>("/dev/shm") : std::nullopt};
  test_support::Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
  Customer ravn;
  Customer krage;
  Book book;
};

}  // namespace quorix::invoice_book_fixture
