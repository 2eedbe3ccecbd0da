// Small books in memory for the tests of the report and register rows: a
// chart from its file rows and a journal from postings given as the texts a
// daybook holds.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"

namespace report_test {

using namespace quorix;

inline Layout chart(std::string const& rows)
{
  std::istringstream file(
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n" + rows);
  return Layout(file);
}

// One posting line; each date's lines must balance.
inline Accounting_entry posting(std::string const& voucher, std::string const& date, std::string const& account,
                                std::string const& amount, std::string const& text = "tekst")
{
  return {Transaction_or_invoice_number(voucher), Simple_date(date), string_to_u8string(text),
          Account_or_invoice_number(account), Money(amount)};
}

inline std::u8string const short_stamp = u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac";

inline Journal journal_of(std::vector<Accounting_entry> const& postings, std::u8string const& stamp = short_stamp)
{
  Journal journal;
  for (auto const& entry : postings) journal.add(entry, stamp);
  return journal;
}

inline Book book_of(Layout layout, std::vector<Accounting_entry> const& postings,
                    Book::Debtor_accounting_info debtor = {}, std::map<Invoice_number, Invoice> invoices = {},
                    std::u8string const& stamp = short_stamp)
{
  return Book(u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), std::move(layout),
              std::move(invoices), debtor, journal_of(postings, stamp));
}

}  // namespace report_test
