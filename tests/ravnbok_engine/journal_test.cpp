#include "ravnbok_engine/journal.hpp"

#include <cstring>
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
#include "tests/ravnbok_engine/journal_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::journal_fixture;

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
