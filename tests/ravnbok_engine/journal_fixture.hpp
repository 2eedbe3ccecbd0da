// What the tests of the journal share: a chart of 2024 with two sum lines
// over one range, a book around a journal, journals of balanced postings, and
// a journal file read both as a stream and from its bytes in memory.
#pragma once

#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/memory_streambuf.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix::journal_fixture {


using Account = Account_number;
using Voucher = Transaction_number;

inline constexpr char const* header =
    "\"sekvensnummer\";\"tid\";\"bilagsnummer\";\"dato\";\"tekst\";\"konto\";\"beløb\"\n";
inline constexpr char const* stamp = "2024-01-05T10:00:00Z|bo|bo@ravn.dk|mac";

// Two sum lines over the same range: 1900 must leave out 1800, the text line
// 1500 and itself.
inline Layout chart()
{
  std::istringstream file(
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
      "1000;Salg;i\n"
      "1100;Varekøb;o\n"
      "1500;Overskrift;t\n"
      "1800;Delsum;si;;;1000\n"
      "1900;Sum;si;;;1000\n"
      "5600;Debitorer;a;&deb\n"
      "5820;Bank;a;b\n"
      "6000;Moms;p\n");
  return Layout(file);
}

inline Book book_with(Journal journal, bool debtor_accounting = true)
{
  return Book(u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(), {},
              {debtor_accounting, Account(5600), Invoice_number(18)}, std::move(journal));
}

// The whole file read as the stream gives it; its error's text, if any.
struct Read {
  std::optional<Journal> journal;
  bool as_written = false;
  std::string error;
};
inline Read read_from(std::istream& file, int version)
{
  Read read;
  try {
    read.journal.emplace(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), version, &read.as_written);
  } catch (std::exception const& e) {
    read.error = e.what();
  }
  return read;
}

// A file is read line by line from a stream, and straight from its bytes
// when they are held in memory, as a book's files are: both must give the
// same journal, the same refusal, and tell alike whether it is as written.
inline Read read_both_ways(std::string const& text, int version = 4)
{
  std::istringstream lines(text);
  auto read = read_from(lines, version);
  auto bytes = make_large_buffer(text.size());
  std::memcpy(bytes.get(), text.data(), text.size());
  Memory_streambuf held_bytes(std::move(bytes), text.size());
  std::istream held(&held_bytes);
  auto const again = read_from(held, version);
  EXPECT_EQ(again.error, read.error);
  EXPECT_EQ(again.as_written, read.as_written);
  if (read.journal && again.journal) {
    EXPECT_EQ(again.journal->get_all_entries(), read.journal->get_all_entries());
  }
  return read;
}

inline Journal read(std::string const& rows, int version = 4)
{
  auto read = read_both_ways(header + rows, version);
  if (!read.journal) throw std::runtime_error(read.error);
  return std::move(*read.journal);
}

inline std::string row(int sequence, std::string const& voucher, std::string const& date, std::string const& account,
                       std::string const& amount)
{
  return std::to_string(sequence) + ";" + stamp + ";" + voucher + ";" + date + ";tekst;" + account + ";" + amount +
         "\n";
}

inline Accounting_entry posting(long long voucher, Simple_date date, Account_or_invoice_number account, int kroner)
{
  return {Transaction_or_invoice_number(Voucher(voucher)), date, u8"postering", account, Money(kroner)};
}

inline Account_or_invoice_number account(long long number) { return Account_or_invoice_number(Account(number)); }
inline Account_or_invoice_number invoice(long long number) { return Account_or_invoice_number(Invoice_number(number)); }

// Balanced postings: each amount on the account, its opposite on the bank.
inline Journal journal_of(std::vector<std::tuple<Account_or_invoice_number, Simple_date, int>> const& postings)
{
  Journal journal;
  long long voucher = 0;
  for (auto const& [on, date, kroner] : postings) {
    ++voucher;
    journal.add(posting(voucher, date, on, kroner), u8"stempel");
    journal.add(posting(voucher, date, account(5820), -kroner), u8"stempel");
  }
  return journal;
}

inline std::string written(Journal const& journal)
{
  std::ostringstream out;
  out << journal;
  return out.str();
}

}  // namespace quorix::journal_fixture
