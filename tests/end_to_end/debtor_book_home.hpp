// A home folder holding one book with debtor accounting, made through the
// engine before the program starts: customers "ravn" and "krage", products
// "timer" and "fragt", and invoice F17 to ravn for 1.250,00 (a line of
// "Konsulenttimer"), paid in full by voucher 7, and F18 to krage, open.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace end_to_end {

using namespace quorix;

// Stores a small book on disk with known balances, and gives tests the means to find its folder
// and to type into the program. prepare_debtor_book builds customers, products and invoices in
// memory, hands them to the Book constructor, then posts the matching entries and saves them.
// book_folder reads the same ".ravnbok" folder, so it has something to find only after that.
// keys_of touches no book: it turns text into key names.
inline std::u8string const book_name = u8"Ravn ApS 2024";

inline void prepare_debtor_book(std::filesystem::path const& home)
{
  std::filesystem::create_directories(home / ".ravnbok");
  Ravnbok_user_files files(home / ".ravnbok", u8"Ravnbok\n", u8"Ravnbok");
  General_settings const general;
  Temporary_settings const temporary;
  std::string chart(book_edit_fixture::chart_text);
  // The chart text must hold ";deb;": were it missing, find would give npos and replace would
  // throw std::out_of_range. Only the first occurrence is changed.
  chart.replace(chart.find(";deb;"), 5, ";&deb;");

  Customers customers;
  std::string uuids[2];
  char8_t const* const names[2][2] = {{u8"ravn", u8"Ravn & Søn ApS"}, {u8"krage", u8"Krage Byg"}};
  for (int i = 0; i < 2; ++i) {
    Customer c;
    c.assign_uuid();
    c.shortcut = names[i][0];
    c.name = names[i][1];
    customers.add(c);
    // Invoices refer to their customer by this id and not by the shortcut, so it is kept for the
    // invoice map below.
    uuids[i] = c.internal_uuid;
  }
  std::vector<Product> products(2);
  char8_t const* const product_texts[2][3] = {{u8"timer", u8"Konsulenttimer", u8"1.000,00"},
                                              {u8"fragt", u8"Fragt", u8"50,00"}};
  for (int i = 0; i < 2; ++i) {
    products[i].assign_uuid();
    products[i].shortcut = product_texts[i][0];
    products[i].text = product_texts[i][1];
    products[i].unit_price = Money(std::u8string_view(product_texts[i][2]));
    products[i].unit = u8"stk";
    products[i].account = Account_number(1000);
    products[i].vat_code = u8"S";
  }
  // Totals include 25 % VAT and must match the postings below: 1000 + 250 = 1250 for 17, and 400 +
  // 100 = 500 for 18.
  std::map<Invoice_number, Invoice> invoices{
      {Invoice_number(17), Invoice(uuids[0], Invoice_number(17), Simple_date(2024, 2, 1), Simple_date(2024, 3, 1),
                                   Money(1250.0))},
      {Invoice_number(18), Invoice(uuids[1], Invoice_number(18), Simple_date(2024, 2, 2), Simple_date(2024, 3, 2),
                                   Money(500.0))}};
  Book book(files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
            book_edit_fixture::chart(chart), book_edit_fixture::vat_codes(), {}, customers, products, invoices,
            {true, Account_number(5600), Invoice_number(19)}, {});
  // A copy, as auto drops the reference: entries added to it reach the book only through the save
  // at the end.
  auto journal = book.cget_journal();
  auto const post = [&](char8_t const* voucher, int day, char8_t const* account, double amount, char8_t const* text) {
    journal.add(Accounting_entry{Transaction_or_invoice_number(std::u8string(voucher)), Simple_date(2024, 2, day),
                                 text, Account_or_invoice_number(std::u8string(account)), Money(amount)},
                u8"2024-02-01T10:00:00");
  };
  // The amounts of each voucher must add up to zero, here 1250 - 1000 - 250.
  post(u8"F17", 1, u8"F17", 1250, u8"Faktura 17 Ravn & Søn ApS");
  post(u8"F17", 1, u8"1000", -1000, u8"Konsulenttimer");
  post(u8"F17", 1, u8"6000", -250, u8"Faktura 17 Ravn & Søn ApS");
  post(u8"F18", 2, u8"F18", 500, u8"Faktura 18 Krage Byg");
  post(u8"F18", 2, u8"1000", -400, u8"Fragt");
  post(u8"F18", 2, u8"6000", -100, u8"Faktura 18 Krage Byg");
  post(u8"7", 10, u8"5820", 1250, u8"Indbetaling Ravn");
  // Posting against the invoice number settles it: 1250 - 1250 leaves F17 at zero, while F18 keeps
  // its 500.
  post(u8"7", 10, u8"F17", -1250, u8"Indbetaling Ravn");
  book.save(journal);
}

// The book's folder: the only numbered one.
inline std::filesystem::path book_folder(std::filesystem::path const& home)
{
  for (auto const& entry : std::filesystem::directory_iterator(home / ".ravnbok")) {
    auto const name = entry.path().filename().string();
    // The empty check is needed because find_first_not_of gives npos for an empty name too. The
    // first match is returned, so a second numbered folder would make the result depend on
    // directory order.
    if (entry.is_directory() && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      return entry.path();
  }
  return {};
}

// xdotool's key names for plain text.
inline std::vector<std::string> keys_of(std::string const& text)
{
  std::vector<std::string> keys;
  // Goes byte by byte, so the text must be ASCII: "a-1,5" gives a, minus, 1, comma, 5.
  for (char const c : text)
    keys.push_back(c == ' '   ? "space"
                   : c == '-' ? "minus"
                   : c == ','  ? "comma"
                   : c == '&'  ? "ampersand"
                   : c == '.'  ? "period"
                               : std::string(1, c));
  return keys;
}

}  // namespace end_to_end
