/*
 * Builds small books of 2024 and checks what closing them carries into 2025. The first tests stay
 * in memory: postings go through book_of into a journal, opening_entries turns the balances into
 * daybook lines, and these are compared with lines written out by hand. The Close_book_test cases
 * work on books in a folder, where close_book has to make the new book and mark the old one
 * closed. The last of them repeats the close with the fault one system call later each round,
 * until a round meets no fault.
 */
#include "ravnbok_engine/year_end_close.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::book_edit_fixture;

namespace {

std::u8string u8(std::string_view text) { return std::u8string(as_u8string_view(text)); }

// A daybook line with accounts and amounts left empty, so that the text alone decides whether
// there is something to post.
Daybook_entry line(std::string_view voucher, std::string_view date, std::string_view text = "")
{
  return {u8(voucher), u8(date), u8(text), u8"", u8"", u8"", u8"", u8""};
}

// An expected opening line: voucher 1, dated the day after the book of 2024 ends. Debit and credit
// are given as the daybook writes them, "8.750,00", with the unused side empty.
Daybook_entry opening(std::string_view account, std::string_view debit, std::string_view credit,
                      std::string_view text = "overført", std::string_view date = "2025-01-01")
{
  return {u8"1", u8(date), u8(text), u8(account), u8"", u8(debit), u8(credit), u8""};
}

// The amount is signed: positive is debit, negative is credit. The account may also be an invoice
// such as "F2", which posts to that customer's invoice instead of a chart account.
Accounting_entry posting(std::string const& account, std::string const& amount, std::string const& voucher = "1")
{
  return {Transaction_or_invoice_number(voucher), Simple_date(2024, 6, 1), u8"Postering",
          Account_or_invoice_number(account), Money(amount)};
}

// A book of 2024 in memory with the postings given.
Book book_of(std::vector<Accounting_entry> const& postings, Layout layout = chart(),
             Book::Debtor_accounting_info debtor = {}, std::map<Invoice_number, Invoice> invoices = {})
{
  Journal journal;
  for (auto const& entry : postings) journal.add(entry, u8"2024-06-01T10:00:00");
  return Book(u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), std::move(layout),
              std::move(invoices), debtor, std::move(journal));
}

// Marks the first account tagged "deb" with "&deb" to make it the collective account. If the chart
// text lacked ";deb;", find would give npos and replace would throw, so a changed chart cannot
// pass unnoticed.
Layout debtor_chart()
{
  std::string text(chart_text);
  text.replace(text.find(";deb;"), 5, ";&deb;");
  return chart(text);
}

// The identifier is the same for all invoices made here; number and total are what tell them
// apart.
Invoice invoice(long number, std::string const& total)
{
  return Invoice("7d1e4a52-9c3b-4f6e-8a21-0b5c3d9e6f10", Invoice_number(number), Simple_date(2024, 5, 1),
                 Simple_date(2024, 5, 15), Money(total));
}

}  // namespace

TEST(Opening_entries, AYearWithAProfitCarriesTheBalancesAndTheResultAndBalances)
{
  // Sales 10.000 and freight 2.500 through the bank, VAT owed 1.250: a
  // profit of 7.500, a credit on the carried-result account.
  auto const book = book_of({posting("1000", "-10000"), posting("5820", "10000"), posting("1100", "2500"),
                             posting("5820", "-2500"), posting("6000", "-1250"), posting("5820", "1250"),
                             posting("5600", "0")});
  auto const result = opening_entries(book);
  // The bank is 10.000 - 2.500 + 1.250 = 8.750 in debit. Account 5600 was posted to with 0 and has
  // no line: an account without a balance is not carried.
  std::vector<Daybook_entry> const expected = {opening("5820", "8.750,00", ""), opening("6000", "", "1.250,00"),
                                               opening("7000", "", "7.500,00")};
  EXPECT_EQ(result.entries, expected);
  EXPECT_TRUE(result.open_invoices.empty());

  // Debit less credit over all lines must be nothing: 8.750 - 1.250 - 7.500 = 0.
  auto sum = Money::nullvalue();
  for (auto const& e : result.entries) sum += Money(e.debit) - Money(e.credit);
  EXPECT_TRUE(sum.is_null());
}

TEST(Opening_entries, AResultOfZeroStillGivesTheResultEntryWithZeroOnBothSides)
{
  struct Case {
    char const* name;
    std::vector<Accounting_entry> postings;
    std::vector<Daybook_entry> expected;
  };
  // In the second case account 7000 comes twice: once with its own balance of 500 from the loan,
  // and once with the year's result, -300 + 300 = 0. The two are not merged, and the zero result
  // is still written out.
  Case const cases[] = {
      {"no postings at all", {}, {opening("7000", "0,00", "0,00")}},
      {"a loan and its repayment, sales equal to costs",
       {posting("5820", "500"), posting("7000", "-500"), posting("1000", "-300"), posting("1100", "300")},
       {opening("5820", "500,00", ""), opening("7000", "", "500,00"), opening("7000", "0,00", "0,00")}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(opening_entries(book_of(c.postings)).entries, c.expected);
  }
}

TEST(Opening_entries, OpenInvoicesReplaceTheDebtorAccountOnlyWhileDebtorAccountingIsUsed)
{
  // F2 is half paid, F3 paid in full, F4 a credit note still owed to the
  // customer.
  std::vector<Accounting_entry> const postings = {
      posting("F2", "5000", "F2"),  posting("1000", "-5000", "F2"), posting("F3", "1000", "F3"),
      posting("1000", "-1000", "F3"), posting("F3", "-1000", "7"),  posting("5820", "1000", "7"),
      posting("F2", "-2000", "8"),  posting("5820", "2000", "8"),   posting("F4", "-400", "F4"),
      posting("1000", "400", "F4")};
  std::map<Invoice_number, Invoice> invoices;
  for (auto const& [number, total] : {std::pair{2L, "5000"}, {3L, "1000"}, {4L, "-400"}})
    add_invoice(invoices, invoice(number, total));

  auto const used = opening_entries(book_of(postings, debtor_chart(), {true, Account(5600), Invoice_number(5)}, invoices));
  // F2 stands at 5.000 - 2.000 = 3.000 and F4 at 400 in credit, while F3 is settled and gets no
  // line. The bank has 1.000 + 2.000, and the result is 5.000 + 1.000 - 400 = 5.600. Each invoice
  // line carries its number in the text.
  std::vector<Daybook_entry> const expected_used = {
      opening("5820", "3.000,00", ""), opening("F2", "3.000,00", "", "overført F2"),
      opening("F4", "", "400,00", "overført F4"), opening("7000", "", "5.600,00")};
  EXPECT_EQ(used.entries, expected_used);
  ASSERT_EQ(used.open_invoices.size(), 2u);
  // The invoice keeps its full total of 5.000 although 3.000 is left to pay; what is paid shows in
  // the opening line, not in the invoice.
  EXPECT_EQ(used.open_invoices.begin()->second.total, Money("5000"));
  EXPECT_EQ(used.open_invoices.rbegin()->first, Invoice_number(4));

  // Without debtor accounting the collective account is an asset like any.
  auto const unused = opening_entries(book_of({posting("5600", "750"), posting("1000", "-750")}));
  std::vector<Daybook_entry> const expected_unused = {opening("5600", "750,00", ""), opening("7000", "", "750,00")};
  EXPECT_EQ(unused.entries, expected_unused);
}

TEST(Opening_entries, AnAssetAmongTheIncomeAccountsUnbalancesThemAndTheMessageNamesTheDifference)
{
  std::string text(chart_text);
  // The new line goes in just before account 1100, which puts an asset between the income and cost
  // accounts. The postings themselves balance, so it is the chart that causes the error, and the
  // difference named equals the balance of 1050, as the message's last hint says.
  text.insert(text.find("1100;"), "1050;Kasse i drift;a\n");
  auto const book = book_of({posting("1050", "1000"), posting("5820", "-1000")}, chart(text));
  EXPECT_THROW_MSG(opening_entries(book), std::runtime_error,
                   "Primoposterne til det ny regnskab balancerer ikke!\n\nUbalancen er D 1.000,00\n\n"
                   "Problemet skyldes formentlig, at der er en fejl i kontoplanen,\neller der kan være en fejl i "
                   "Ravnbok\nKontrollér om der eventuelt findes aktiv-/passiv- konti i driftdelen\naf kontoplanen, "
                   "eller indtægt-/omkostning- konti i statusdelen\nSe eventuelt efter en konto, hvis saldo svarer "
                   "til ubalancen\n");
}

TEST(Opening_entries, SignificantEntriesCountOnlyLinesWithSomethingToPost)
{
  // A voucher number and a date do not count as something to post. A text does, even where the
  // date is missing.
  std::vector<Daybook_entry> lines = {line("1", "2025-01-02"), line("2", "2025-01-03")};
  EXPECT_EQ(significant_entries(lines), 0);
  lines.push_back(line("3", "", "husleje"));
  EXPECT_EQ(significant_entries(lines), 1);
}

// The names of the files that differ between the two trees, or "".
std::string differing_files(std::map<std::string, std::string> const& a, std::map<std::string, std::string> const& b)
{
  // The first tree is the present one and the second the earlier one, as the fault test calls it.
  // Files that are new or changed are named as they are; those that were there before and no
  // longer are get "(gone)".
  std::string names;
  for (auto const& [name, bytes] : a)
    if (!b.contains(name) || b.at(name) != bytes) names += name + " ";
  for (auto const& [name, bytes] : b)
    if (!a.contains(name)) names += name + "(gone) ";
  return names;
}

// Makes a book that can be closed and closes it with the same name and end date each time, so the
// tests differ just in the state of the old book and in the faults they set.
class Close_book_test : public Book_edit_test {
protected:
  // A book of 2024 with a profit of 400 and one open invoice.
  Book closable(Ravnbok_user_files& files)
  {
    std::map<Invoice_number, Invoice> invoices;
    add_invoice(invoices, invoice(2, "400"));
    auto book = create(files, u8"Ravn ApS 2024", true, invoices);
    // A copy of the journal is added to and then saved through the book; the book's own journal is
    // read-only here.
    auto journal = book.cget_journal();
    journal.add(Accounting_entry{Transaction_or_invoice_number("F2"), Simple_date(2024, 5, 1), u8"Faktura",
                                 Account_or_invoice_number("F2"), Money(400)},
                u8"2024-05-01T10:00:00");
    journal.add(Accounting_entry{Transaction_or_invoice_number("F2"), Simple_date(2024, 5, 1), u8"Faktura",
                                 Account_or_invoice_number(Account(1000)), Money(-400)},
                u8"2024-05-01T10:00:00");
    book.save(journal);
    // The first object is let go before the book is opened again. In a single assignment the new
    // one would be opened while the old one still held the book.
    book = Book();
    return open(files, u8"Ravn ApS 2024");
  }

  Book close(Book& old_book, Ravnbok_user_files& files)
  {
    // Just the end date is given; the new year's start follows from the old book, whose last day
    // is 2024-12-31.
    return close_book(old_book, files, general, temporary, u8"Ravn ApS 2025", Simple_date(2025, 12, 31));
  }
};

TEST_F(Close_book_test, TheNewBookGetsTheOpeningEntriesAndTheOldOneIsClosedOnDisk)
{
  auto old_book = closable(user_files);
  auto const new_book = close(old_book, user_files);

  EXPECT_TRUE(old_book.is_closed());
  EXPECT_EQ(new_book.get_date_from(), Simple_date(2025, 1, 1));
  EXPECT_EQ(new_book.get_date_to(), Simple_date(2025, 12, 31));
  // The opening lines wait in the daybook and are not posted, which is why the journal below has
  // no entries but comments at most.
  std::vector<Daybook_entry> const expected = {opening("F2", "400,00", "", "overført F2"),
                                               opening("7000", "", "400,00")};
  EXPECT_EQ(new_book.cget_daybook(), expected);
  EXPECT_EQ(new_book.cget_invoices().size(), 1u);
  EXPECT_EQ(new_book.cget_journal().number_non_comment_entries(), 0);
  EXPECT_EQ(new_book.cget_customers().get_all(), old_book.cget_customers().get_all());
  EXPECT_EQ(new_book.cget_company_information(), old_book.cget_company_information());
  EXPECT_EQ(new_book.get_next_invoice_number(), old_book.get_next_invoice_number());

  // Opened anew to show that the closed mark is in the files and not just in the object.
  old_book = Book();
  EXPECT_TRUE(open(u8"Ravn ApS 2024").is_closed());
  EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"Ravn ApS 2024", u8"Ravn ApS 2025"}));
}

TEST_F(Close_book_test, ABookThatMayNotBeClosedIsRefusedBeforeAnythingIsMade)
{
  auto book = closable(user_files);
  // A line without text, accounts or amounts does not stand in the way of a close; the same line
  // with a text does.
  book.update_daybook({line("5", "2024-12-30")});
  EXPECT_NO_THROW(check_book_may_be_closed(book));
  book.update_daybook({line("5", "2024-12-30", "husleje")});
  EXPECT_THROW_MSG(close(book, user_files), std::runtime_error,
                   "Kassekladden indeholder poster, der ikke er bogførte;\n- du skal bogføre posterne eller slette "
                   "dem,\nfør du kan afslutte regnskabet");
  // The daybook is emptied, and below the read-only mark is taken off again, so that each refusal
  // has one cause and the message can be told from the others.
  book.update_daybook({});
  book.set_read_only(true);
  EXPECT_THROW_MSG(close(book, user_files), std::runtime_error, "Regnskabet er skrivebeskyttet");
  book.set_read_only(false);
  book.set_closed();
  EXPECT_THROW_MSG(close(book, user_files), std::runtime_error, "Regnskabet er afsluttet");
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}

// A fault at any one write of the close leaves either both books as a close
// makes them or the old book open and alone. Before, a failure to mark the
// old book closed left the new book behind while the close was reported as
// failed, so a second close made a second successor.
TEST_F(Close_book_test, AFaultAnywhereLeavesBothBooksOrTheOldOneAloneAndOpen)
{
  int met_after_creation = 0;
  // Round n lets n - 1 calls through and fails the next. Each round has a folder and a book of its
  // own, so nothing left by an earlier fault can affect it.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    test_support::Temp_dir folder;
    Ravnbok_user_files files{folder.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
    auto old_book = closable(files);
    // Taken after the book is made and before the hook is set, so it is exactly the state a failed
    // close must return to.
    auto const before = book_folders::tree(folder.path());
    auto const index = folder / "index.csv";
    bool met = false;
    bool failed = false;
    {
      // Returning 0 lets the call through, an error number makes it fail. The hook lives in its
      // own block, so that the checks and reopenings afterwards run without faults.
      system_calls::scoped_fault_hook hook([&, calls = 0](system_calls::call) mutable {
        if (++calls != n) return 0;
        met = true;
        // If the index already names the new book when the fault comes, the fault falls after its
        // creation, which is where undoing the close is hardest. The index is read with a plain
        // stream, which does not go through the hook and leaves the count alone.
        std::ifstream in(index);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("Ravn ApS 2025") != std::string::npos) ++met_after_creation;
        return EIO;
      });
      try {
        close(old_book, files);
      } catch (std::runtime_error const&) {
        failed = true;
      }
    }
    // A failed close must come from the fault and leave no trace: the name list, the bytes of the
    // files and the reopened book are all as before.
    if (failed) {
      EXPECT_TRUE(met);
      EXPECT_FALSE(old_book.is_closed());
      EXPECT_EQ(files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
      EXPECT_EQ(differing_files(book_folders::tree(folder.path()), before), "");
      old_book = Book();
      EXPECT_FALSE(open(files, u8"Ravn ApS 2024").is_closed());
      continue;
    }
    // A round may meet its fault and still succeed; then both books must be complete, with the two
    // opening lines for F2 and account 7000 in the new one.
    EXPECT_TRUE(old_book.is_closed());
    old_book = Book();
    EXPECT_TRUE(open(files, u8"Ravn ApS 2024").is_closed());
    EXPECT_EQ(open(files, u8"Ravn ApS 2025").cget_daybook().size(), 2u);
    // No fault was met, so n is past the last call of the close and all of them have had their
    // turn.
    if (!met) break;
  }
  // Keeps the test from passing without having tried the case it is there for.
  EXPECT_GT(met_after_creation, 0) << "no fault hit the marking of the old book";
}
