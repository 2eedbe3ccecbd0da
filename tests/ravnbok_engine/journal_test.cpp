#include "ravnbok_engine/journal.hpp"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/memory_streambuf.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/layout.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Account = Account_number;
using Voucher = Transaction_number;

constexpr char const* header = "\"sekvensnummer\";\"tid\";\"bilagsnummer\";\"dato\";\"tekst\";\"konto\";\"beløb\"\n";
constexpr char const* stamp = "2024-01-05T10:00:00Z|bo|bo@ravn.dk|mac";

// Two sum lines over the same range: 1900 must leave out 1800, the text line
// 1500 and itself.
Layout chart()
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

Book book_with(Journal journal, bool debtor_accounting = true)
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
Read read_from(std::istream& file, int version)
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
Read read_both_ways(std::string const& text, int version = 4)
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

Journal read(std::string const& rows, int version = 4)
{
  auto read = read_both_ways(header + rows, version);
  if (!read.journal) throw std::runtime_error(read.error);
  return std::move(*read.journal);
}

std::string row(int sequence, std::string const& voucher, std::string const& date, std::string const& account,
                std::string const& amount)
{
  return std::to_string(sequence) + ";" + stamp + ";" + voucher + ";" + date + ";tekst;" + account + ";" + amount +
         "\n";
}

Accounting_entry posting(long long voucher, Simple_date date, Account_or_invoice_number account, int kroner)
{
  return {Transaction_or_invoice_number(Voucher(voucher)), date, u8"postering", account, Money(kroner)};
}

Account_or_invoice_number account(long long number) { return Account_or_invoice_number(Account(number)); }
Account_or_invoice_number invoice(long long number) { return Account_or_invoice_number(Invoice_number(number)); }

// Balanced postings: each amount on the account, its opposite on the bank.
Journal journal_of(std::vector<std::tuple<Account_or_invoice_number, Simple_date, int>> const& postings)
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

std::string written(Journal const& journal)
{
  std::ostringstream out;
  out << journal;
  return out.str();
}

}  // namespace

TEST(Journal_file, HeaderOnlyIsAnEmptyJournal)
{
  auto journal = read("");
  EXPECT_TRUE(journal.get_all_entries().empty());
  EXPECT_EQ(journal.total_book_balance(), Money::nullvalue());
  journal.add(posting(1, Simple_date(2024, 1, 5), account(1000), 0), u8"s");
  EXPECT_EQ(journal.get_all_entries().back().sequence_number, Sequence_number(1));
}

TEST(Journal_file, ReadsEntriesCommentsAndInvoices)
{
  auto const journal = read(row(5, "1", "2024-01-05", "1000", "-100,00") + row(6, "1", "5/1-2024", "5820", "100,00") +
                            "\n" + row(7, "", "2019-03-01", "", "") + row(8, "tekst", "2024-02-01", "", "") +
                            row(9, "F17", "2024-12-31", "F17", "") + row(10, "2", "2024-12-31", "5820", ""));
  auto const& entries = journal.get_all_entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].amount, Money(-100));
  EXPECT_EQ(entries[0].timestamp, string_to_u8string(stamp));
  EXPECT_EQ(entries[0].text, u8"tekst");
  EXPECT_EQ(entries[1].date, Simple_date(2024, 1, 5));
  EXPECT_TRUE(entries[2].is_comment());
  EXPECT_FALSE(entries[2].transaction_number.is_valid());
  EXPECT_TRUE(entries[3].is_comment());
  EXPECT_EQ(entries[4].account, invoice(17));
  EXPECT_FALSE(entries[5].is_comment());
  EXPECT_TRUE(entries[5].amount.empty());
  EXPECT_EQ(journal.get_latest_date(), Simple_date(2024, 12, 31));

  // Data version 1 stored credit as positive.
  EXPECT_EQ(read(row(1, "1", "2024-01-05", "1000", "100,00") + row(2, "1", "2024-01-05", "5820", "-100,00"), 1)
                .get_all_entries()
                .front()
                .amount,
            Money(-100));
}

TEST(Journal_file, DamagedFilesAreRefusedWithTheirLine)
{
  auto const pair = [](int first, std::string const& date) {
    return row(first, "1", date, "1000", "-100") + row(first + 1, "1", date, "5820", "100");
  };
  struct Case {
    std::string rows;
    char const* message;
  };
  Case const cases[] = {
      {row(1, "1", "2024-01-05", "1000", "0") + row(2, "1", "2024-01-05", "1000", "0") +
           row(4, "1", "2024-01-05", "1000", "0"),
       "Linje 4: Uventet sekvensnummer \"4\""},
      {row(1, "1", "2024-01-05", "1000", "0") + "\n" + row(3, "1", "2024-01-05", "1000", "0"),
       "Linje 4: Uventet sekvensnummer \"3\""},
      {row(0, "1", "2024-01-05", "1000", "0"), "Linje 2: Ugyldigt sekvensnummer \"0\""},
      {";;;;;;\n", "Linje 2: Ugyldigt sekvensnummer \"\""},
      {row(1, "1", "2024-13-05", "1000", "0"), "Linje 2: Datoen er ikke valid"},
      {row(1, "", "2024-01-05", "1000", "0"), "Linje 2: Ugyldigt bilagsnummer \"\""},
      {row(1, "1", "2024-01-05", "", "5"), "Linje 2: \"\" er ikke et gyldigt konto- eller fakturanummer"},
      {row(1, "1", "2024-01-05", "1000", "5x"), "Linje 2: \"5x\" er ikke et gyldigt beløb"},
      {"1;;1;2024-01-05;tekst;1000;0\n", "Linje 2: tidsstempel mangler"},
      {row(1, "1", "2025-01-01", "1000", "0"), "Linje 2: Datoen \"2025-01-01\" er udenfor regnskabsåret"},
      {row(1, "1", "2024-01-05", "4711", "0"), "Linje 2: Ugyldig konto \"4711\""},
      {row(1, "1", "2024-01-05", "1900", "0"), "Linje 2: Ugyldig konto \"1900\""},
      {row(1, "1", "2024-01-05", "1500", "0"), "Linje 2: Ugyldig konto \"1500\""},
      // An unbalanced date used to reach the fatal check of appending while
      // reading or at the next posting; it is now named where its run ends.
      {pair(1, "2024-01-05") + row(3, "2", "2024-01-06", "1000", "-50") + row(4, "2", "2024-01-06", "5820", "40") +
           row(5, "", "2024-03-01", "", "") + pair(6, "2024-01-07"),
       "Linje 5: Posteringerne dateret 2024-01-06 balancerer ikke, difference -10,00"},
      {pair(1, "2024-01-05") + row(3, "2", "2024-01-06", "1000", "-50") + row(4, "", "2024-03-01", "", ""),
       "Linje 4: Posteringerne dateret 2024-01-06 balancerer ikke, difference -50,00"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_THROW_MSG(read(c.rows), std::runtime_error, std::string("Fil med posteringer er beskadiget:\n") + c.message);
  }
  EXPECT_NO_THROW(read(pair(1, "2024-12-31") + row(3, "F17", "2024-12-31", "F17", "0")));
}

// Rows spelt as the writer spells them are read on a shorter way; every
// refusal must still come, worded as for any other row.
TEST(Journal_file, DamagedRowsAsWrittenAreRefusedAlike)
{
  auto const quoted = [](int sequence, std::string const& voucher, std::string const& date, std::string const& account,
                         std::string const& amount, std::string const& text = "tekst") {
    auto const field = [](std::string const& value) { return value.empty() ? value : "\"" + value + "\""; };
    return field(std::to_string(sequence)) + ";" + field(stamp) + ";" + field(voucher) + ";" + field(date) + ";" +
           field(text) + ";" + field(account) + ";" + field(amount) + "\n";
  };
  auto const pair = [&](int first, std::string const& date) {
    return quoted(first, "1", date, "1000", "-100,00") + quoted(first + 1, "1", date, "5820", "100,00");
  };
  struct Case {
    std::string rows;
    char const* message;
  };
  Case const cases[] = {
      {pair(1, "2024-01-05") + quoted(4, "2", "2024-01-05", "1000", "0,00"), "Linje 4: Uventet sekvensnummer \"4\""},
      {quoted(1, "1", "2024-02-30", "1000", "0,00"), "Linje 2: Datoen er ikke valid"},
      {quoted(1, "", "2024-01-05", "1000", "0,00"), "Linje 2: Ugyldigt bilagsnummer \"\""},
      {quoted(1, "1", "2025-01-01", "1000", "0,00"), "Linje 2: Datoen \"2025-01-01\" er udenfor regnskabsåret"},
      {quoted(1, "1", "2024-01-05", "1900", "0,00"), "Linje 2: Ugyldig konto \"1900\""},
      {quoted(1, "1", "2024-01-05", "100000", "0,00"),
       "Linje 2: \"100000\" er ikke et gyldigt konto- eller fakturanummer"},
      {pair(1, "2024-01-05") + quoted(3, "2", "2024-01-06", "1000", "-50,00") + quoted(4, "", "2024-03-01", "", ""),
       "Linje 4: Posteringerne dateret 2024-01-06 balancerer ikke, difference -50,00"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_THROW_MSG(read(c.rows), std::runtime_error, std::string("Fil med posteringer er beskadiget:\n") + c.message);
  }
  EXPECT_THROW_MSG(read(quoted(1, "1", "2024-01-05", "1000", "0,00", "Sm\xf8r")), std::runtime_error,
                   "Filen er ikke i utf8-format!");

  // A text longer than a field may be is cut as on any other line.
  auto const long_text = std::string(300, 'x');
  auto const entries = read(quoted(1, "1", "2024-01-05", "1000", "0,00", long_text) +
                            quoted(2, "1", "2024-01-05", "5820", "0,00", long_text))
                           .get_all_entries();
  auto const unquoted = [&](int sequence, std::string const& account) {
    return std::to_string(sequence) + ";" + stamp + ";1;2024-01-05;" + long_text + ";" + account + ";0\n";
  };
  EXPECT_EQ(entries, read(unquoted(1, "1000") + unquoted(2, "5820")).get_all_entries());
  EXPECT_LT(entries.front().text.size(), long_text.size());
}

TEST(Journal_file, ErrorsOfTheFileItselfPassUnchanged)
{
  std::istringstream not_utf8(std::string(header) + "1;\xff\n");
  EXPECT_THROW_MSG(Journal(not_utf8, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4),
                   std::runtime_error, "Filen er ikke i utf8-format!");

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_THROW_MSG(broken << journal_of({{account(1000), Simple_date(2024, 1, 5), -100}}), std::runtime_error,
                   "Skrivefejl");
}

TEST(Journal_file, WrittenJournalReadsBackEqual)
{
  auto const journal = read(row(1, "1", "2024-01-05", "1000", "-1234,5") + row(2, "1", "2024-01-05", "5820", "1234,5") +
                            row(3, "", "2019-03-01", "", "") + row(4, "F17", "2024-01-06", "F17", "100") +
                            row(5, "F17", "2024-01-06", "1000", "-100"));
  auto const text = written(journal);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), header);
  EXPECT_NE(text.find("\"1\";\"" + std::string(stamp) + "\";\"1\";\"2024-01-05\";\"tekst\";\"1000\";\"-1.234,50\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"3\";\"" + std::string(stamp) + "\";;\"2019-03-01\";\"tekst\";;\n"), std::string::npos);

  std::istringstream file(text);
  Journal const again(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  EXPECT_EQ(again.get_all_entries(), journal.get_all_entries());
}

// An amount without decimals was read up to 92 million million kroner but
// one with decimals only up to ten million million: a journal holding
// 50000000000000 was saved as "50.000.000.000.000,00" and then refused.
TEST(Journal_file, AmountsAboveTenMillionMillionReadBackAfterASave)
{
  auto const journal = read(row(1, "1", "2024-01-05", "1000", "50000000000000") +
                            row(2, "1", "2024-01-05", "5820", "-50000000000000"));
  auto const text = written(journal);
  EXPECT_NE(text.find("\"50.000.000.000.000,00\"\n"), std::string::npos);

  std::istringstream file(text);
  Journal const again(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  EXPECT_EQ(again.get_all_entries(), journal.get_all_entries());
}

// A comment whose voucher number was "F0" held an invalid invoice number,
// written as an empty field and read back as an invalid plain number: the
// entry changed with every save.
TEST(Journal_file, ACommentOnABadNumberReadsBackAfterASave)
{
  auto const journal = read(row(1, "F0", "2024-01-05", "", "") + row(2, "x", "2024-01-05", "", ""));
  for (auto const& entry : journal.get_all_entries())
    EXPECT_EQ(entry.transaction_number, Transaction_or_invoice_number());
  std::istringstream file(written(journal));
  Journal const again(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  EXPECT_EQ(again.get_all_entries(), journal.get_all_entries());
}

// A journal read from a file holding just what the writer writes may be
// appended to in place; any other spelling of the same entries may not, as
// the file would then not be what writing the journal gives.
TEST(Journal_file, AFileIsAsWrittenOnlyWhenEveryFieldIsSpeltAsTheWriterSpellsIt)
{
  auto const journal = read(row(1, "1", "2024-01-05", "1000", "-1234,5") + row(2, "1", "2024-01-05", "5820", "1234,5") +
                            row(3, "", "2019-03-01", "", "") + row(4, "F17", "2024-01-06", "F17", "100") +
                            row(5, "F17", "2024-01-06", "1000", "-100") +
                            "6;" + stamp + ";2;2024-01-07;\"Køb af \"\"Hammer\"\"\";1100;7\n" +
                            "7;" + stamp + ";2;2024-01-07;;5820;-7\n");
  auto const text = written(journal);
  auto const as_written = [](std::string const& file_text) {
    auto const read = read_both_ways(file_text);
    return std::pair(read.as_written, read.journal ? read.journal->get_all_entries() : std::vector<Journal_entry>());
  };
  EXPECT_EQ(as_written(text), std::pair(true, journal.get_all_entries()));

  struct Case {
    std::string written;
    std::string instead;
  };
  Case const cases[] = {
      {"\"1\";", "1;"},                      // a number without quotes
      {"\"2\";", "\"02\";"},                  // a leading zero
      {"\"F17\";\"2024", "\"f17\";\"2024"},   // a small F
      {"\"-1.234,50\"", "\"-1234,50\""},      // no thousands separator
      {"\"100,00\"", "\"100\""},              // no decimals
      {"\"tekst\"", "\" tekst\""},            // a blank the reader trims
      {"\"tekst\"", "tekst"},                 // a text without quotes
      {"\"Køb af \"\"Hammer\"\"\"", "Køb af \"Hammer\""},  // quotes in a text without quotes
      {";\"7,00\"", ";\"7,00\";"},             // a field too many
      {"\"-7,00\"\n", "\"-7,00\"\r\n"},       // a line ended as elsewhere
      {"\"-7,00\"\n", "\"-7,00\"\n\n"},       // a blank line at the end
      {"\"-7,00\"\n", "\"-7,00\""},           // no line feed at the end
      {"\"100,00\"", "\"0.100,00\""},            // a group with nothing before it
      {"\"-7,00\"", "\"-07,00\""},               // a leading zero in an amount
      {"\"-7,00\"", "\"-7,0\""},                 // one decimal
      {"\"-1.234,50\"", "\"-1234.50\""},        // a point for a comma
      {";;\"2019-03-01\"", ";\"\";\"2019-03-01\""},  // an empty number between quotes
      {"\"F17\";\"2024", "\"F017\";\"2024"},     // a leading zero after the F
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.instead);
    auto changed = text;
    auto const at = changed.find(c.written);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, c.written.size(), c.instead);
    auto const [written, entries] = as_written(changed);
    EXPECT_FALSE(written);
    EXPECT_EQ(entries, journal.get_all_entries());
  }
}

// Reading makes its indexes once at the end, not entry by entry as appending
// does. Voucher numbers come out of order in a book in use (comments without
// one, invoices between plain vouchers, now and then a number below the one
// before) and an account's entries out of date order: every answer of the
// read journal must still be that of the journal it was written from.
TEST(Journal_file, AReadJournalAnswersAsTheJournalItWasWrittenFrom)
{
  auto const book = book_with(Journal());
  auto const voucher = [](Journal& journal, Transaction_or_invoice_number number, Simple_date date,
                          Account_or_invoice_number on, int kroner) {
    journal.add({number, date, u8"bilag", on, Money(kroner)}, u8"s");
    journal.add({number, date, u8"bilag", account(5820), Money(-kroner)}, u8"s");
  };
  auto const plain = [](long long number) { return Transaction_or_invoice_number(Voucher(number)); };
  auto const invoice_number = [](long long number) { return Transaction_or_invoice_number(Invoice_number(number)); };
  auto const comment = [&book](Journal& journal) {
    journal.add_comment(book, u8"kommentar", Transaction_or_invoice_number());
  };
  Journal in_order;
  comment(in_order);
  voucher(in_order, plain(1), Simple_date(2024, 1, 5), account(1000), 100);
  voucher(in_order, invoice_number(17), Simple_date(2024, 1, 6), invoice(17), 250);
  comment(in_order);
  voucher(in_order, plain(2), Simple_date(2024, 1, 3), account(1000), 30);
  voucher(in_order, invoice_number(18), Simple_date(2024, 1, 7), invoice(18), -40);
  voucher(in_order, plain(2), Simple_date(2024, 1, 8), account(1100), 5);
  auto out_of_order = in_order;
  voucher(out_of_order, plain(1), Simple_date(2024, 1, 9), account(1100), 7);
  comment(out_of_order);

  // Appended to after reading: a line of the last voucher, an earlier
  // voucher number dated before the account's other entries, an invoice
  // number below the others.
  auto const append = [&](Journal& journal) {
    journal.add({plain(2), Simple_date(2024, 1, 9), u8"bilag", account(1100), Money(0)}, u8"s");
    voucher(journal, plain(1), Simple_date(2024, 1, 2), account(1000), 3);
    // Beyond every amount before: the range of amounts goes back with it.
    voucher(journal, invoice_number(16), Simple_date(2024, 1, 10), invoice(16), 900);
    voucher(journal, plain(4), Simple_date(2024, 1, 10), account(1100), 2);
  };
  auto const expect_alike = [&](Journal const& journal, Journal const& made) {
    EXPECT_EQ(journal.get_all_entries(), made.get_all_entries());
    EXPECT_EQ(journal.get_used_transaction_numbers(), made.get_used_transaction_numbers());
    std::set<Invoice_number> invoices;
    for (auto const& number : made.get_used_transaction_numbers())
      if (number.is_invoice()) invoices.insert(static_cast<Invoice_number>(number));
    EXPECT_EQ(journal.get_used_invoice_numbers(), invoices);
    EXPECT_EQ(journal.get_latest_transaction_number(), made.get_latest_transaction_number());
    EXPECT_EQ(journal.get_latest_date(), made.get_latest_date());
    EXPECT_EQ(journal.amount_range(), made.amount_range());
    // Invoices with and without entries, below, among and above the posted ones.
    std::map<Invoice_number, Invoice> asked;
    std::vector<Money> one_by_one;
    for (long long const n : {13, 15, 16, 17, 18, 19}) {
      add_invoice(asked, Invoice("kunde", Invoice_number(n), Simple_date(2024, 1, 1), Simple_date(), Money(1)));
      one_by_one.push_back(made.get_balance(book, Invoice_number(n)));
    }
    EXPECT_EQ(journal.get_invoice_balances(asked), one_by_one);
    for (auto const& number : {Transaction_or_invoice_number(), plain(1), plain(2), plain(3), plain(4),
                               invoice_number(16), invoice_number(17)}) {
      SCOPED_TRACE(number.to_string());
      EXPECT_EQ(journal.get_entries_for_transaction(number), made.get_entries_for_transaction(number));
      EXPECT_EQ(journal.transaction_number_used(number), made.transaction_number_used(number));
    }
    for (auto const& number : {Account_or_invoice_number(), account(1000), account(1100), account(5600),
                               account(5820), account(1900), account(6000), invoice(16), invoice(17), invoice(18)}) {
      SCOPED_TRACE(number.to_string());
      EXPECT_EQ(journal.get_account_entries(book, number), made.get_account_entries(book, number));
      EXPECT_EQ(journal.get_balance(book, number), made.get_balance(book, number));
      EXPECT_EQ(journal.account_has_transactions(book, number, Simple_date(2024, 1, 4)),
                made.account_has_transactions(book, number, Simple_date(2024, 1, 4)));
      // A part of the period, and a period that holds every entry.
      for (auto const& [from, to] : {std::pair{Simple_date(2024, 1, 4), Simple_date(2024, 1, 7)},
                                     {Simple_date(2024, 1, 1), Simple_date(2024, 12, 31)}}) {
        Money movement, balance, made_movement, made_balance;
        journal.get_account_movement_and_balance(book, number, from, to, &movement, &balance);
        made.get_account_movement_and_balance(book, number, from, to, &made_movement, &made_balance);
        EXPECT_EQ(std::pair(movement, balance), std::pair(made_movement, made_balance)) << from.iso();
      }
    }
  };
  for (auto const* written_from : {&in_order, &out_of_order}) {
    SCOPED_TRACE(written_from == &in_order ? "each kind of number in order" : "a number below the one before");
    auto read = read_both_ways(written(*written_from));
    ASSERT_TRUE(read.journal) << read.error;
    EXPECT_TRUE(read.as_written);
    auto& journal = *read.journal;
    expect_alike(journal, *written_from);
    auto made = *written_from;
    auto const mark = journal.mark();
    append(journal);
    append(made);
    expect_alike(journal, made);
    journal.roll_back(mark);
    expect_alike(journal, *written_from);
  }
}

TEST(Journal_file, RowsCutByTheBlocksOfAFileReadInOnePassAreReadWhole)
{
  Journal made;
  std::u8string text = u8"Salg, Ærø";
  for (int number = 1; number <= 6000; ++number) {
    // Texts of every length up to a field's, so that the cuts fall everywhere.
    text = number % 250 == 0 ? u8"Salg, Ærø" : text + (number % 2 ? u8"x" : u8"ø");
    Transaction_or_invoice_number const voucher{Voucher(number)};
    made.add({voucher, Simple_date(2024, 1, 1 + number % 28), text, account(1000), Money(number)}, u8"s");
    made.add({voucher, Simple_date(2024, 1, 1 + number % 28), text, account(5820), Money(-number)}, u8"s");
  }
  test_support::Temp_dir dir;
  auto const path = dir.path() / "posteringer.csv";
  {
    fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
    out << made;
    out.commit();
  }
  ASSERT_GT(std::filesystem::file_size(path), 2'000'000u);
  fingerprint_protected_ifile in(path, std::ios::binary, false, fingerprint_protected_ifile::Check::in_one_pass);
  bool as_written = false;
  Journal const read(in, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4, &as_written);
  in.verify();
  EXPECT_TRUE(as_written);
  EXPECT_EQ(read.get_all_entries(), made.get_all_entries());
}

namespace {

// The bytes of a file held as a file read in blocks holds them: the first
// `cut` of them, and the rest only when the reader asks for more.
class Held_in_two : public Memory_streambuf {
public:
  Held_in_two(std::string text, std::size_t cut) : text_(std::move(text)), cut_(cut) { hold(0, cut_); }

  bool extend() override
  {
    if (extended_) return false;
    extended_ = true;
    hold(cut_ - unread().size(), text_.size());
    return true;
  }
  std::size_t bytes_to_come() const override { return extended_ ? 0 : text_.size() - cut_; }

private:
  void hold(std::size_t from, std::size_t to)
  {
    auto bytes = make_large_buffer(to - from);
    std::memcpy(bytes.get(), text_.data() + from, to - from);
    assign(std::move(bytes), to - from);
  }

  std::string text_;
  std::size_t cut_;
  bool extended_ = false;
};

Journal_entry entry_of(int sequence, int voucher, std::u8string const& stamp, std::u8string const& text,
                       long long on, int kroner)
{
  Journal_entry entry;
  entry.sequence_number = Sequence_number(sequence);
  entry.timestamp = stamp;
  entry.transaction_number = Transaction_or_invoice_number(Voucher(voucher));
  entry.date = Simple_date(2024, 3, 1);
  entry.text = text;
  entry.account = account(on);
  entry.amount = Money(kroner);
  return entry;
}

}  // namespace

// A row that ran past the bytes held was read again once they were more, and
// then compared with itself: it took the text or the stamp of the row before,
// and so did the rest of its run. Every row from the third on is cut at every
// offset, a row whose text or stamp is new and the rows that repeat it.
TEST(Journal_file, ARowCutWhereTheBytesHeldEndIsReadAsAWholeRow)
{
  struct Case {
    char const* name;
    std::u8string stamp;
    std::u8string text;
  };
  std::u8string const first_stamp = u8"2024-03-01T10:00:00Z|bo|bo@ravn.dk|mac";
  std::u8string const first_text = u8"Køb bilag 1";
  Case const cases[] = {
      {"new stamp and text", u8"2024-03-02T11:30:00Z|åse|åse@ravn.dk|pc", u8"Køb bilag 2"},
      {"new stamp", u8"2024-03-01T10:00:01Z|bo|bo@ravn.dk|mac", first_text},
      {"new text", first_stamp, u8"Køb bilag 2"},
      {"new text of the old one's start", first_stamp, first_text + u8"0"},
      {"new text quoted", first_stamp, u8"Køb \"bilag\" 1"},
      {"repeated", first_stamp, first_text},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Journal made;
    made.add(entry_of(1, 1, first_stamp, first_text, 1000, 100));
    made.add(entry_of(2, 1, first_stamp, first_text, 5820, -100));
    for (int sequence = 3; sequence <= 6; ++sequence)
      made.add(entry_of(sequence, (sequence + 1) / 2, c.stamp, c.text, sequence % 2 ? 1000 : 5820,
                        sequence % 2 ? 20 : -20));
    auto const text = written(made);
    ASSERT_NE(text.find("\n\"3\";"), std::string::npos);
    auto const third_row = text.find("\n\"3\";") + 1;
    for (auto cut = third_row; cut < text.size(); ++cut) {
      SCOPED_TRACE(cut - third_row);
      Held_in_two bytes(text, cut);
      std::istream held(&bytes);
      auto const read = read_from(held, 4);
      ASSERT_TRUE(read.journal) << read.error;
      EXPECT_TRUE(read.as_written);
      EXPECT_EQ(written(*read.journal), text);
      EXPECT_EQ(read.journal->get_all_entries(), made.get_all_entries());
    }
  }
}

// Read in blocks as a book's journal is, with a text and a stamp of its own on
// every posting, or in runs of varying length: every row is the one stored.
TEST(Journal_file, TextsAndStampsOfAJournalReadInBlocksAreTheOnesStored)
{
  struct Case {
    char const* name;
    int stamp_run;
    int text_run;
  };
  constexpr Case cases[] = {{"each posting its own", 1, 1}, {"runs", 7, 3}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Journal made;
    for (int number = 1; number <= 9000; ++number) {
      // Runs of one to the case's length, so that they start at every kind of row.
      auto const stamp = string_to_u8string("2024-03-01T10:00:00Z|bo|" + std::to_string(number / c.stamp_run) +
                                            std::string(static_cast<std::size_t>(number % c.stamp_run), 'x'));
      auto const text = string_to_u8string("Køb bilag " + std::to_string(number / c.text_run));
      Transaction_or_invoice_number const voucher{Voucher(number)};
      made.add({voucher, Simple_date(2024, 3, 1), text, account(1000), Money(number)}, stamp);
      made.add({voucher, Simple_date(2024, 3, 1), text + u8" modpost", account(5820), Money(-number)}, stamp);
    }
    test_support::Temp_dir dir;
    auto const path = dir.path() / "posteringer.csv";
    {
      fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
      out << made;
      out.commit();
    }
    ASSERT_GT(std::filesystem::file_size(path), 1'500'000u);
    fingerprint_protected_ifile in(path, std::ios::binary, false, fingerprint_protected_ifile::Check::in_one_pass);
    bool as_written = false;
    Journal const read(in, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4, &as_written);
    in.verify();
    EXPECT_TRUE(as_written);
    EXPECT_EQ(written(read), written(made));
    EXPECT_EQ(read.get_all_entries(), made.get_all_entries());
  }
}

TEST(JournalDeathTest, UnbalancedAppendOrWriteIsAProgrammingError)
{
  Journal journal;
  journal.add({Sequence_number(1), u8"s", Transaction_or_invoice_number(Voucher(1)), Simple_date(2024, 1, 5), u8"t",
               account(1000), Money(100)});
  EXPECT_EXIT(journal.add({Sequence_number(2), u8"s", Transaction_or_invoice_number(Voucher(1)),
                           Simple_date(2024, 1, 6), u8"t", account(5820), Money(-100)}),
              testing::ExitedWithCode(1), "Ubalance i posterinsjournal, dato: 2024-01-06, index 1");
  EXPECT_EXIT(written(journal), testing::ExitedWithCode(1), "Ubalance i posteringsjournal!");
}

TEST(Journal, RunsAndLatestDate)
{
  auto journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 100}, {account(1000), Simple_date(2024, 1, 3), 50}});
  auto const book = book_with(Journal());
  journal.add_comment(book, u8"Regnskab oprettet", Transaction_or_invoice_number());
  EXPECT_EQ(journal.total_book_balance(), Money::nullvalue());
  EXPECT_EQ(journal.get_latest_date(), Simple_date(2024, 1, 5));
  EXPECT_EQ(journal.date_of_latest_transaction(), Simple_date::today());
  EXPECT_EQ(journal.number_non_comment_entries(), 4);
}

// The one walk a sheet's balances come from: the amounts as amount_at gives
// them, one beyond 32 bits among them, summed as Money sums them.
TEST(Journal, RunningBalancesCountOnAsMoneyDoes)
{
  auto const journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 5},
                                   {account(1000), Simple_date(2024, 1, 6), 30'000'000},
                                   {account(1000), Simple_date(2024, 1, 7), -2}});
  auto const book = book_with(Journal());
  auto const positions = journal.account_positions(book, account(1000));
  ASSERT_EQ(positions.size(), 3u);
  for (auto const before : {Money(), Money(-7)}) {
    SCOPED_TRACE(before.to_string(true));
    std::vector<std::pair<std::uint32_t, Money>> walked, expected;
    auto sum = before;
    for (auto const position : positions) expected.emplace_back(position, sum += journal.amount_at(position));
    journal.for_each_running_balance(positions, before,
                                     [&](std::uint32_t position, Money after) { walked.emplace_back(position, after); });
    EXPECT_EQ(walked, expected);
  }
  auto const ignore = [](std::uint32_t, Money) {};
  EXPECT_THROW(journal.for_each_running_balance(
                   positions, Money::of_hundredths(std::numeric_limits<std::int64_t>::max() - 100), ignore),
               std::range_error);
  std::vector<std::uint32_t> const beyond{static_cast<std::uint32_t>(journal.get_all_entries().size())};
  EXPECT_THROW(journal.for_each_running_balance(beyond, Money(), ignore), std::out_of_range);
}

TEST(Journal, NumberingAndComments)
{
  Journal journal;
  journal.add(posting(7, Simple_date(2024, 1, 5), account(1000), 0), u8" stempel ");
  journal.add(posting(7, Simple_date(2024, 1, 5), account(5820), 0), u8"stempel");
  auto const book = book_with(Journal());
  journal.add_comment(book, u8"Bilag vedhæftet", Transaction_or_invoice_number(Voucher(7)));
  journal.add_comment(book, u8"Omdøbt", Transaction_or_invoice_number());

  auto const& entries = journal.get_all_entries();
  ASSERT_EQ(entries.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[i].sequence_number, Sequence_number(i + 1));
  EXPECT_EQ(entries[0].timestamp, u8"stempel");
  auto const& comment = entries[2];
  EXPECT_TRUE(comment.is_comment());
  EXPECT_EQ(comment.date, Simple_date::today());
  EXPECT_EQ(comment.text, u8"Bilag vedhæftet");
  EXPECT_EQ(comment.transaction_number, Transaction_or_invoice_number(Voucher(7)));
  EXPECT_EQ(journal.get_entries_for_transaction(Transaction_or_invoice_number(Voucher(7))).size(), 3u);
}

TEST(JournalDeathTest, CommentOnAVoucherWithoutPostingsIsAProgrammingError)
{
  auto const journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 100}});
  auto const book = book_with(Journal());
  EXPECT_EXIT(Journal(journal).add_comment(book, u8"x", Transaction_or_invoice_number(Voucher(8))),
              testing::ExitedWithCode(1), "Tilføjelse af kommentar til ikke-eksisterende bilag!");
}

// A journal whose last sequence number was 999999 used to let the next
// posting or comment through with an invalid number.
TEST(Journal, UsedUpSequenceNumbersAreRefusedBeforeAnyChange)
{
  auto journal = read(row(999997, "1", "2024-01-05", "1000", "-100") + row(999998, "1", "2024-01-05", "5820", "100"));
  auto const book = book_with(Journal());
  char const* const full = "Der er ikke flere ledige sekvensnumre i posteringsjournalen (højst 999999)";
  EXPECT_THROW_MSG(journal.check_room_for(2), std::runtime_error, full);
  journal.add_comment(book, u8"sidste", Transaction_or_invoice_number());
  auto const before = journal.get_all_entries();

  EXPECT_THROW_MSG(journal.add(posting(2, Simple_date(2024, 1, 6), account(1000), 0), u8"s"), std::runtime_error, full);
  EXPECT_THROW_MSG(journal.add_comment(book, u8"en til", Transaction_or_invoice_number()), std::runtime_error, full);
  EXPECT_EQ(journal.get_all_entries(), before);
  EXPECT_EQ(before.back().sequence_number, Sequence_number(999999));
}

// Texts of any length used to be stored whole; written, they made the file
// unreadable for the CSV reader.
TEST(Journal, StoredTextsReadBackAsWritten)
{
  std::u8string long_text;
  for (int i = 0; i < 5000; ++i) long_text += u8"ø";
  Journal journal;
  journal.add({Transaction_or_invoice_number(Voucher(1)), Simple_date(2024, 1, 5), long_text + u8"\n", account(1000),
               Money(0)},
              u8"\t" + long_text);
  test_support::Scoped_env user("USER", std::string(3000, 'u'));
  journal.add_comment(book_with(Journal()), u8" slut\x7f ", Transaction_or_invoice_number(Voucher(1)));

  auto const& entries = journal.get_all_entries();
  EXPECT_EQ(utf_convert::ucs_length(entries[0].text), 256);
  EXPECT_EQ(utf_convert::ucs_length(entries[0].timestamp), 256);
  EXPECT_LE(utf_convert::ucs_length(entries[1].timestamp), 256);
  EXPECT_EQ(entries[1].text, u8"slut");

  std::istringstream file(written(journal));
  EXPECT_EQ(Journal(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4).get_all_entries(), entries);
}

TEST(Journal, Balances)
{
  auto const book = book_with(journal_of({{account(1000), Simple_date(2024, 1, 5), 100},
                                          {account(1000), Simple_date(2024, 1, 6), -100},
                                          {account(1100), Simple_date(2024, 1, 6), 30},
                                          {invoice(17), Simple_date(2024, 2, 1), 250},
                                          {invoice(18), Simple_date(2024, 3, 1), -40}}));
  auto const& journal = book.cget_journal();
  EXPECT_EQ(journal.get_balance(book, Account(1000)), Money::nullvalue());
  EXPECT_TRUE(journal.get_balance(book, Account(6000)).empty());
  EXPECT_EQ(journal.get_balance(book, Account(1900)), Money(30));
  EXPECT_TRUE(journal.get_balance(book, Account(1500)).empty());
  EXPECT_TRUE(journal.get_balance(book, Account(4711)).empty());
  EXPECT_EQ(journal.get_balance(book, Invoice_number(17)), Money(250));
  EXPECT_EQ(book.get_balance(Invoice_number(18)), Money(-40));
  EXPECT_EQ(journal.get_balance(book, Account(5600)), Money(210));
  EXPECT_EQ(journal.get_balance(book, Account(5820)), Money(-240));

  EXPECT_EQ(journal.get_account_entries(book, Account(5600)).size(), 2u);
  EXPECT_EQ(journal.get_account_entries(book, Invoice_number(17)).size(), 1u);
  EXPECT_TRUE(journal.get_account_entries(book, Account_or_invoice_number()).empty());
  EXPECT_TRUE(journal.account_has_transactions(book, Account(5600)));
  EXPECT_FALSE(journal.account_has_transactions(book, Account(5600), Simple_date(2024, 1, 31)));
  EXPECT_TRUE(journal.account_has_transactions(book, Account(5600), Simple_date(2024, 2, 1)));
  EXPECT_TRUE(journal.account_has_transactions(book, Account(1100), Simple_date(2024, 1, 6)));
  EXPECT_FALSE(journal.account_has_transactions(book, Account(1100), Simple_date(2024, 1, 5)));
  EXPECT_FALSE(journal.account_has_transactions(book, Account(6000)));

  // Without debtor accounting the collective account is an account like any other.
  auto const plain = book_with(journal_of({{invoice(17), Simple_date(2024, 2, 1), 250}}), false);
  EXPECT_TRUE(plain.cget_journal().get_balance(plain, Account(5600)).empty());
  EXPECT_FALSE(plain.cget_journal().account_has_transactions(plain, Account(5600)));
}

// A journal read from its file sums each account while reading; balances
// must stay those of the entries, through appends and a roll back.
TEST(Journal, AReadJournalBalancesAsItsEntriesThroughAppendsAndRollBack)
{
  auto const book = book_with(Journal());
  auto made = journal_of({{account(1000), Simple_date(2024, 1, 5), 100},
                          {account(1100), Simple_date(2024, 1, 6), 30},
                          {invoice(17), Simple_date(2024, 2, 1), 250},
                          {invoice(18), Simple_date(2024, 3, 1), -40}});
  std::istringstream file(written(made));
  Journal read(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  std::vector<Account_or_invoice_number> const numbers{account(1000), account(1100), account(1900), account(5600),
                                                       account(5820), account(6000), invoice(17),  invoice(18)};
  auto const expect_alike = [&] {
    for (auto const& number : numbers) {
      SCOPED_TRACE(number.to_string());
      EXPECT_EQ(read.get_balance(book, number), made.get_balance(book, number));
    }
  };
  expect_alike();
  EXPECT_EQ(read.get_balance(book, account(5820)), Money(-340));

  auto const mark = read.mark();
  for (auto* journal : {&made, &read}) {
    // Earlier than what was read: its position lies inside the account's index.
    journal->add(posting(5, Simple_date(2024, 1, 2), account(1000), 7), u8"s");
    journal->add(posting(5, Simple_date(2024, 1, 2), invoice(17), -7), u8"s");
    journal->add(posting(6, Simple_date(2024, 4, 1), account(6000), 5), u8"s");
    journal->add(posting(6, Simple_date(2024, 4, 1), account(5820), -5), u8"s");
  }
  expect_alike();
  EXPECT_EQ(read.get_balance(book, account(1000)), Money(107));
  EXPECT_EQ(read.get_balance(book, account(5600)), Money(203));

  read.roll_back(mark);
  EXPECT_EQ(read.get_balance(book, account(1000)), Money(100));
  EXPECT_TRUE(read.get_balance(book, account(6000)).empty());
  EXPECT_EQ(read.get_balance(book, account(5600)), Money(210));
}

// Over every entry the debtor account's balance comes from the invoices'
// totals at reading. Totals whose sum does not fit must be refused as the
// walk over the invoices refuses them, not wrap round.
TEST(Journal_file, InvoiceTotalsWhoseSumDoesNotFitAreRefusedAsAWalkRefusesThem)
{
  auto const book = book_with(Journal());
  std::string const half = "50000000000000000";
  auto const journal = read(row(1, "F17", "2024-01-06", "F17", half) + row(2, "F17", "2024-01-06", "1000", "-" + half) +
                            row(3, "F18", "2024-01-07", "F18", half) + row(4, "F18", "2024-01-07", "1000", "-" + half));
  EXPECT_EQ(journal.get_balance(book, invoice(18)), Money(50000000000000000LL));
  Money movement, balance;
  EXPECT_THROW(journal.get_account_movement_and_balance(book, account(5600), Simple_date(2024, 1, 1),
                                                        Simple_date(2024, 12, 31), &movement, &balance),
               std::range_error);
  EXPECT_THROW(journal.get_balance(book, account(5600)), std::range_error);
}

TEST(Journal, MovementAndBalanceOfAPeriod)
{
  Journal journal;
  long long voucher = 0;
  for (auto const& [date, kroner] : {std::pair{Simple_date(2023, 12, 31), 10}, {Simple_date(2024, 1, 1), 20},
                                     {Simple_date(2024, 12, 31), 30}, {Simple_date(2025, 1, 1), 40}}) {
    journal.add({Sequence_number(++voucher), u8"s", Transaction_or_invoice_number(Voucher(voucher)), date, u8"t",
                 account(1000), Money(kroner)});
    journal.add({Sequence_number(++voucher), u8"s", Transaction_or_invoice_number(Voucher(voucher)), date, u8"t",
                 account(1100), Money(-kroner)});
  }
  auto const book = book_with(std::move(journal));
  Money movement, balance;
  for (auto const number : {1000, 1900}) {
    SCOPED_TRACE(number);
    book.cget_journal().get_account_movement_and_balance(book, account(number), Simple_date(2024, 1, 1),
                                                         Simple_date(2024, 12, 31), &movement, &balance);
    EXPECT_EQ(movement, number == 1000 ? Money(50) : Money::nullvalue());
    EXPECT_EQ(balance, number == 1000 ? Money(60) : Money::nullvalue());
  }
  book.cget_journal().get_account_movement_and_balance(book, account(6000), Simple_date(2024, 1, 1),
                                                       Simple_date(2024, 12, 31), &movement, &balance);
  EXPECT_TRUE(movement.empty() && balance.empty());
}

// Movement, balance and a sheet's period are found by search over the
// account's dated positions and sum the shorter side, the read totals giving
// the other: every period must agree with a plain sum, the edges of the
// year and an appended entry included.
TEST(Journal, PeriodsOfAReadJournalAgreeWithAPlainSum)
{
  std::vector<std::tuple<Account_or_invoice_number, Simple_date, int>> postings;
  for (int day = 0; day < 60; ++day)
    postings.emplace_back(account(day % 3 == 0 ? 1100 : 1000), Simple_date(2024, 1 + day / 6, 1 + day % 28), day + 1);
  std::istringstream file(written(journal_of(postings)));
  Journal journal(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  journal.add(posting(99, Simple_date(2024, 3, 2), account(1000), 1000), u8"s");
  journal.add(posting(99, Simple_date(2024, 3, 2), account(5820), -1000), u8"s");
  auto const book = book_with(Journal());
  auto const entries = journal.get_all_entries();
  for (auto const& number : {account(1000), account(5820), account(1900), account(6000)}) {
    for (auto const& [from, to] : {std::pair{Simple_date(2024, 1, 1), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 1, 1), Simple_date(2024, 1, 2)},
                                   {Simple_date(2024, 3, 2), Simple_date(2024, 3, 2)},
                                   {Simple_date(2024, 2, 10), Simple_date(2024, 9, 1)},
                                   {Simple_date(2024, 9, 1), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 12, 1), Simple_date(2024, 12, 31)},
                                   // A day short of the first entry's and of the last one's.
                                   {Simple_date(2024, 1, 2), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 1, 1), Simple_date(2024, 10, 27)}}) {
      SCOPED_TRACE(number.to_string() + " " + from.iso() + ".." + to.iso());
      Money movement, balance, before, expected_movement, expected_balance, expected_before;
      std::vector<Journal_entry> expected_sheet;
      for (auto const& e : Journal::sort_by_date(entries)) {
        bool const counts = number == account(1900) ? e.account == account(1000) || e.account == account(1100)
                                                    : e.account == number;
        if (!counts || e.date > to) continue;
        expected_balance += e.amount;
        // A sheet holds the account's own entries: none for a sum.
        bool const own = e.account == number;
        if (e.date < from) {
          if (own) expected_before += e.amount;
        } else {
          expected_movement += e.amount;
          if (own) expected_sheet.push_back(e);
        }
      }
      journal.get_account_movement_and_balance(book, number, from, to, &movement, &balance);
      EXPECT_EQ(movement, expected_movement);
      EXPECT_EQ(balance, expected_balance);
      std::vector<Journal_entry> sheet;
      for (auto const position : journal.account_positions(book, number, from, to, &before))
        sheet.push_back(journal.entry_at(position));
      EXPECT_EQ(sheet, expected_sheet);
      EXPECT_EQ(before, expected_before);
    }
  }
}

TEST(Journal, VoucherAndInvoiceNumbers)
{
  auto journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 100}});
  journal.add({Transaction_or_invoice_number(Invoice_number(17)), Simple_date(2024, 1, 6), u8"faktura", invoice(17),
               Money(100)},
              u8"s");
  journal.add({Transaction_or_invoice_number(Invoice_number(17)), Simple_date(2024, 1, 6), u8"faktura",
               account(1000), Money(-100)},
              u8"s");
  journal.add_comment(book_with(Journal()), u8"kommentar", Transaction_or_invoice_number());

  EXPECT_EQ(journal.get_latest_transaction_number(), Voucher(1));
  EXPECT_FALSE(Journal().get_latest_transaction_number().is_valid());
  EXPECT_TRUE(journal.transaction_number_used(Invoice_number(17)));
  EXPECT_FALSE(journal.transaction_number_used(Invoice_number(18)));
  EXPECT_TRUE(journal.transaction_number_used(Transaction_or_invoice_number(Voucher(1))));
  EXPECT_EQ(journal.get_used_invoice_numbers(), std::set<Invoice_number>{Invoice_number(17)});
  EXPECT_EQ(journal.get_used_transaction_numbers().size(), 2u);
}

TEST(Journal, SortedCopies)
{
  auto journal = journal_of({{account(1000), Simple_date(2024, 1, 6), 1000}, {account(1100), Simple_date(2024, 1, 5), -500}});
  journal.add({Transaction_or_invoice_number(Invoice_number(3)), Simple_date(2024, 1, 4), u8"f", invoice(3), Money(100)},
              u8"s");
  journal.add({Transaction_or_invoice_number(Invoice_number(3)), Simple_date(2024, 1, 4), u8"f", account(1000),
               Money(-100)},
              u8"s");
  journal.add_comment(book_with(Journal()), u8"k", Transaction_or_invoice_number());
  auto const& entries = journal.get_all_entries();

  auto const sequence = [](std::vector<Journal_entry> const& sorted) {
    std::vector<long long> numbers;
    for (auto const& e : sorted) numbers.push_back(e.sequence_number.get_value());
    return numbers;
  };
  EXPECT_EQ(sequence(Journal::sort_by_date(entries)), (std::vector<long long>{5, 6, 3, 4, 1, 2, 7}));
  EXPECT_EQ(sequence(Journal::sort_by_transaction_number(entries)), (std::vector<long long>{7, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(sequence(Journal::sort_by_amount(entries)), (std::vector<long long>{7, 5, 6, 3, 4, 1, 2}));
  EXPECT_EQ(sequence(Journal::sort_by_account_number(entries)), (std::vector<long long>{7, 6, 1, 3, 4, 2, 5}));

  // The views' orders by position are the sorted copies' orders, and a
  // position gives the entry the copies hold.
  auto const by_position = [&journal](Journal::Order order) {
    std::vector<Journal_entry> sorted;
    for (auto const position : journal.positions(order)) sorted.push_back(journal.entry_at(position));
    return sorted;
  };
  EXPECT_EQ(by_position(Journal::Order::file), entries);
  EXPECT_EQ(by_position(Journal::Order::date), Journal::sort_by_date(entries));
  EXPECT_EQ(by_position(Journal::Order::transaction_number), Journal::sort_by_transaction_number(entries));
  EXPECT_EQ(by_position(Journal::Order::amount), Journal::sort_by_amount(entries));
  EXPECT_EQ(by_position(Journal::Order::account), Journal::sort_by_account_number(entries));
  for (std::size_t position = 0; position < entries.size(); ++position) {
    EXPECT_EQ(journal.sequence_number_at(position), entries[position].sequence_number);
    EXPECT_EQ(journal.transaction_number_at(position), entries[position].transaction_number);
    EXPECT_EQ(journal.date_at(position), entries[position].date);
    EXPECT_EQ(journal.amount_at(position), entries[position].amount);
  }

  // An account's positions in its sheet's order; the debtor account's from
  // every invoice, an earlier invoice posted later included.
  journal.add({Transaction_or_invoice_number(Invoice_number(4)), Simple_date(2024, 1, 2), u8"g", invoice(4), Money(50)},
              u8"t");
  journal.add({Transaction_or_invoice_number(Invoice_number(4)), Simple_date(2024, 1, 2), u8"g", account(1000),
               Money(-50)},
              u8"t");
  auto const book = book_with(journal);
  auto const account_entries = [&](Account_or_invoice_number number) {
    std::set<Journal_entry> sheet;
    for (auto const position : journal.account_positions(book, number)) sheet.insert(journal.entry_at(position));
    EXPECT_EQ(journal.account_positions(book, number).size(), sheet.size());
    return sheet;
  };
  for (auto const& number : {account(1000), account(1100), invoice(3), account(5600), account(4242)})
    EXPECT_EQ(account_entries(number), journal.get_account_entries(book, number)) << number;
}

// A view measures its texts longest first and stops where no text after
// can be wider: a few longest are kept in order as they come, many are put
// in order at once by their sizes, and both must give the same order, each
// text once for every place it is stored, those of one size as stored.
TEST(Journal, LongestTextsAndStampsComeLongestFirstInEitherWay)
{
  Journal journal;
  std::vector<std::u8string> texts_stored, stamps_stored;
  std::vector<std::uint32_t> positions;
  for (int voucher = 1; voucher <= 90; ++voucher) {
    // Sizes that repeat, a text met again after others, and a voucher's
    // two lines that share one text and one stamp.
    auto const repeated = [](int times, int letter) {
      return std::u8string(static_cast<std::size_t>(times), static_cast<char8_t>(u8'a' + letter));
    };
    auto const text = voucher % 10 == 0 ? std::u8string(u8"Husleje") : repeated(voucher * 7 % 23 + 1, voucher % 26);
    auto const stamp = u8"2024-01-05T10:00:00Z|" + repeated(voucher % 13, 1);
    for (int kroner : {voucher, -voucher})
      journal.add({Transaction_or_invoice_number(Voucher(voucher)), Simple_date(2024, 1, 5), text,
                   account(kroner > 0 ? 1000 : 5820), Money(kroner)},
                  stamp);
    texts_stored.push_back(text);
    stamps_stored.push_back(stamp);
  }
  // Backwards, a voucher's two lines after each other.
  for (auto p = static_cast<std::uint32_t>(journal.size()); p-- > 0;) positions.push_back(p);
  auto const longest_first = [](std::vector<std::u8string> stored, std::size_t n) {
    std::stable_sort(stored.begin(), stored.end(), [](auto const& a, auto const& b) { return a.size() > b.size(); });
    stored.resize(std::min(n, stored.size()));
    return stored;
  };
  auto const copied = [](std::vector<std::u8string_view> const& views) {
    return std::vector<std::u8string>(views.begin(), views.end());
  };
  auto const reversed = std::vector<std::u8string>(texts_stored.rbegin(), texts_stored.rend());
  for (std::size_t const n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{65},
                              std::size_t{90}, std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(copied(journal.longest_texts(n)), longest_first(texts_stored, n));
    EXPECT_EQ(copied(journal.longest_stamps(n)), longest_first(stamps_stored, n));
    EXPECT_EQ(copied(journal.longest_texts(positions, n)), longest_first(reversed, n));
  }
  EXPECT_TRUE(Journal().longest_texts(32).empty());
}

TEST(Book, AnswersForItsChartAndDebtors)
{
  auto const book = book_with(Journal());
  EXPECT_TRUE(book.is_valid());
  EXPECT_FALSE(Book().is_valid());
  EXPECT_EQ(book.get_account_or_invoice_number(u8"F17"), invoice(17));
  EXPECT_EQ(book.get_account_or_invoice_number(u8" B "), account(5820));
  EXPECT_FALSE(book.get_account_or_invoice_number(u8"kasse").is_valid());
  EXPECT_FALSE(book_with(Journal(), false).get_account_or_invoice_number(u8"F17").is_invoice());

  EXPECT_TRUE(book.is_debtor_account(Account(5600)));
  EXPECT_FALSE(book.is_debtor_account(invoice(5600)));
  EXPECT_FALSE(book.is_debtor_account(Account(5820)));
  EXPECT_FALSE(book_with(Journal(), false).is_debtor_account(Account(5600)));
  EXPECT_EQ(book.get_debtor_account().get_account_name(), u8"Debitorer");

  EXPECT_THROW_MSG(Book(u8" \t", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(), {}, {}, Journal()),
                   std::runtime_error, "Regnskabets navn er tomt");
  EXPECT_THROW_MSG(Book(u8"x", Simple_date(), Simple_date(2024, 12, 31), chart(), {}, {}, Journal()),
                   std::runtime_error, "Regnskabets start- eller slutdato er ugyldig");
}
