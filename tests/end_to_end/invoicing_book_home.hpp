// A home folder holding one debtor book whose year holds today, for the
// invoice dialogues, which date a new invoice today: customers "ravn" and
// "krage", the products "timer" (850,00 a unit, VAT code S) and the
// VAT-free "gebyr" (100,00), complete invoice data, and the folder the
// invoice PDFs are copied to remembered as the last one chosen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"

namespace end_to_end {

using namespace quorix;

inline std::u8string const invoicing_book_name = u8"Ravn ApS";

inline void prepare_invoicing_book(std::filesystem::path const& home, std::filesystem::path const& pdf_folder)
{
  std::filesystem::create_directories(home / ".ravnbok");
  Ravnbok_user_files files(home / ".ravnbok", u8"Ravnbok\n", u8"Ravnbok");
  files.set_latest_invoice_save_directory(pdf_folder);
  General_settings const general;
  Temporary_settings const temporary;
  std::string chart(book_edit_fixture::chart_text);
  chart.replace(chart.find(";deb;"), 5, ";&deb;");

  Customers customers;
  for (auto const& [shortcut, name] : {std::pair{u8"ravn", u8"Ravn & Søn ApS"}, {u8"krage", u8"Krage Byg"}}) {
    Customer c;
    c.assign_uuid();
    c.shortcut = shortcut;
    c.name = name;
    customers.add(c);
  }
  std::vector<Product> products(2);
  products[0].shortcut = u8"timer";
  products[0].text = u8"Konsulenttimer";
  products[0].unit_price = Money(std::u8string_view(u8"850,00"));
  products[0].unit = u8"stk";
  products[0].vat_code = u8"S";
  products[1].shortcut = u8"gebyr";
  products[1].text = u8"Ekspeditionsgebyr";
  products[1].unit_price = Money(std::u8string_view(u8"100,00"));
  for (auto& product : products) {
    product.assign_uuid();
    product.account = Account_number(1000);
  }
  Company_information company;
  company[Company_information::official_name_key] = u8"Ravn & Søn ApS";
  company[Company_information::cvr_key] = u8"12345678";
  company[Company_information::address_key] = u8"Kragevej 17, 8000 Aarhus C";
  company[Company_information::bank_name_key] = u8"Østjysk Bank";
  company[Company_information::bank_reg_key] = u8"1234";
  company[Company_information::bank_account_key] = u8"0001234567";
  auto const today = Simple_date::today();
  Book const book(files, general, temporary, invoicing_book_name, today - Simple_date::Days(100),
                  today + Simple_date::Days(100), book_edit_fixture::chart(chart), book_edit_fixture::vat_codes(), {},
                  customers, products, {}, {true, Account_number(5600), Invoice_number(17)}, company);
}

// xdotool's key names for a path or a plain text.
inline std::vector<std::string> keys_of_text(std::string const& text)
{
  std::vector<std::string> keys;
  for (char const c : text)
    keys.push_back(c == '/'   ? "slash"
                   : c == ' ' ? "space"
                   : c == '-' ? "minus"
                   : c == '_' ? "underscore"
                   : c == '.' ? "period"
                   : c == ','  ? "comma"
                              : std::string(1, c));
  return keys;
}

}  // namespace end_to_end
