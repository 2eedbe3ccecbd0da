/*
 * Checks the balance report as text: which accounts, headings, totals and blank lines it holds,
 * which columns it has, where the cursor lands and what the amounts are. A test usually takes a
 * context from period(), sets flags on it and passes it to fill(), which builds columns and rows
 * and makes the cells, so no table on screen is needed. Rows and columns must come from the same
 * context, since cell indexes shift with signed amounts and a hidden movement. The last test has
 * its own book and takes the expected totals from the journal.
 */
#include "ravnbok_gui/reports/balance_model.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/source_rows.hpp"

using namespace quorix;
using report_test::posting;

namespace {

using Account = Account_number;
using Texts = std::vector<std::u8string>;

// PERSONALE starts one total that nothing reaches; LOKALER starts one that
// nothing reaches and one that is shown; NOTER and BALANCE start none. The
// bank's shortcut reads as the number of PERSONALE.
Book const& book()
{
  // Built once and shared, so it must stay const. Vouchers 1 and 2 lie before the default period.
  // Vouchers 6 and 7 move 50 into 5830 and out again, which gives an account with entries that sum
  // to zero. Voucher 4 cancels the 100 on 6000, which gives a movement with a zero balance.
  static Book const b = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1010;Salg;i\n"
                         "1100;Varekøb;o\n"
                         "1190;Dækningsbidrag;si;;;1000\n"
                         "1200;PERSONALE;t\n"
                         "1210;Løn;o\n"
                         "1290;Personale i alt;so;;;1200\n"
                         "1300;NOTER;t\n"
                         "1400;LOKALER;t\n"
                         "1410;Husleje;o\n"
                         "1415;Husleje i alt;so;;;1400\n"
                         "1420;El;o\n"
                         "1490;Lokaler i alt;so;;;1400\n"
                         "5000;BALANCE;t\n"
                         "5820;Bank;a;1200\n"
                         "5830;Kasse;a\n"
                         "6000;Moms;p\n"
                         "6100;Egenkapital;p\n"
                         "6900;Passiver i alt;sp;;;6000\n"),
      {
          posting("1", "2024-01-10", "1010", "-1000,00"), posting("1", "2024-01-10", "5820", "1000,00"),
          posting("2", "2024-03-15", "1100", "400,00"), posting("2", "2024-03-15", "6000", "100,00"),
          posting("2", "2024-03-15", "5820", "-500,00"),
          posting("3", "2024-05-20", "1420", "200,00"), posting("3", "2024-05-20", "5820", "-200,00"),
          posting("6", "2024-06-01", "5830", "50,00"), posting("6", "2024-06-01", "5820", "-50,00"),
          posting("7", "2024-06-02", "5830", "-50,00"), posting("7", "2024-06-02", "5820", "50,00"),
          posting("4", "2024-11-30", "6000", "-100,00"), posting("4", "2024-11-30", "5820", "100,00"),
      });
  return b;
}

// The flags keep their defaults: debit and credit columns, movement shown, blank lines after
// totals, and accounts without entries left out.
Balance_table_context period(std::string const& from = "2024-04-01", std::string const& to = "2024-12-31")
{
  Balance_table_context context;
  context.date_from = Simple_date(from);
  context.date_to = Simple_date(to);
  return context;
}

// The report with every row's cells made, as printing makes them.
struct Report {
  std::vector<Table_row> rows;
  // Runs parallel to the rows; headings, totals and blank lines hold a default-constructed number.
  std::vector<Account_number> accounts;
  Cell_position cursor;
};

Report report_of(Book const& b, Balance_table_context const& context, Balance_columns const& columns)
{
  auto fill = balance_rows(b, context, columns);
  // The cells are made here, while the context, the columns and the fill still exist, so the
  // Report stands on its own. The columns must be those the rows were built with, as their formats
  // give the cell count.
  return {report_test::rows_of(*fill.rows, columns.formats.size()), std::move(fill.accounts), fill.cursor};
}

// The temporary columns live until report_of returns, when the cells are already made. A test that
// needs the column indexes builds its own columns and calls report_of.
Report fill(Balance_table_context const& context) { return report_of(book(), context, Balance_columns(context)); }

std::vector<Texts> texts(Report const& report)
{
  std::vector<Texts> rows;
  for (auto const& row : report.rows) {
    rows.emplace_back();
    for (auto const& cell : row) rows.back().push_back(cell.text);
  }
  return rows;
}

std::vector<std::u8string> column(Report const& report, long index)
{
  std::vector<std::u8string> result;
  // The index is not checked and must fit the context's columns. Blank lines have all their cells
  // too, so an index that fits one row fits the others.
  for (auto const& row : report.rows) result.push_back(row[static_cast<std::size_t>(index)].text);
  return result;
}

}  // namespace

TEST(Balance_rows, DebitAndCreditReportWithHeadingsTotalsAndBlankLines)
{
  // The columns are number, name, movement in debit and credit, and balance in debit and credit.
  // An empty movement means no entries in the period; 0,00 means entries that cancel, as 50 - 50
  // on 5830. The bank moves by -200 - 50 + 50 + 100 = -100, shown as 100,00 in credit, and its
  // balance is 1000 - 500 - 100 = 400. A zero balance stands in debit for 5830 but in credit for
  // 6000.
  std::vector<Texts> const expected = {
      {u8"", u8"RESULTAT", u8"", u8"", u8"", u8""},
      {u8"1010", u8"Salg", u8"", u8"", u8"", u8"1.000,00"},
      {u8"1100", u8"Varekøb", u8"", u8"", u8"400,00", u8""},
      {u8"*", u8"Dækningsbidrag", u8"", u8"", u8"", u8"600,00"},
      {u8"", u8"", u8"", u8"", u8"", u8""},
      {u8"", u8"NOTER", u8"", u8"", u8"", u8""},
      {u8"", u8"LOKALER", u8"", u8"", u8"", u8""},
      {u8"1420", u8"El", u8"200,00", u8"", u8"200,00", u8""},
      {u8"*", u8"Lokaler i alt", u8"200,00", u8"", u8"200,00", u8""},
      {u8"", u8"", u8"", u8"", u8"", u8""},
      {u8"", u8"BALANCE", u8"", u8"", u8"", u8""},
      {u8"5820", u8"Bank", u8"", u8"100,00", u8"400,00", u8""},
      {u8"5830", u8"Kasse", u8"0,00", u8"", u8"0,00", u8""},
      {u8"6000", u8"Moms", u8"", u8"100,00", u8"", u8"0,00"},
      {u8"*", u8"Passiver i alt", u8"", u8"100,00", u8"", u8"0,00"},
      {u8"", u8"", u8"", u8"", u8"", u8""},
  };
  auto const report = fill(period());
  EXPECT_EQ(texts(report), expected);
  // Only the rows of proper accounts name an account.
  std::vector<Account> accounts(expected.size());
  // Row numbers count headings and blank lines, so a row added to the expected texts moves the
  // ones after it.
  for (auto const& [row, number] : {std::pair{1, 1010}, {2, 1100}, {7, 1420}, {11, 5820}, {12, 5830}, {13, 6000}})
    accounts[static_cast<std::size_t>(row)] = Account(number);
  EXPECT_EQ(report.accounts, accounts);
}

// The heading rows were looked up by their cell text, which finds names and
// shortcuts first: the bank's shortcut "1200" made PERSONALE a proper
// account, so it stayed with its number although its only total was gone.
TEST(Balance_rows, HeadingsAreFoundByNumberNotByAShortcutThatReadsTheSame)
{
  auto const names = column(fill(period()), 1);
  // Its only total covers 1210, which has no entries, so total and heading both go.
  EXPECT_EQ(std::count(names.begin(), names.end(), u8"PERSONALE"), 0);
  auto all = period();
  all.show_all_accounts = true;
  auto const report = fill(all);
  auto const shown = column(report, 1);
  auto const heading = std::find(shown.begin(), shown.end(), u8"PERSONALE") - shown.begin();
  // A name that is not found gives the row count as its index, so the test must stop before using
  // it.
  ASSERT_LT(heading, static_cast<long>(shown.size()));
  EXPECT_EQ(report.rows[static_cast<std::size_t>(heading)][0].text, u8"");
}

TEST(Balance_rows, FlagsChooseRowsAndColumns)
{
  auto all = period();
  all.show_all_accounts = true;
  all.blank_line_after_sum_accounts = false;
  auto const shown = fill(all);
  // One row for each of the chart's 19 lines and no blank lines. Headings have an empty number
  // cell, totals a star.
  EXPECT_EQ(column(shown, 0), (Texts{u8"", u8"1010", u8"1100", u8"*", u8"", u8"1210", u8"*", u8"", u8"", u8"1410",
                                     u8"*", u8"1420", u8"*", u8"", u8"5820", u8"5830", u8"6000", u8"6100", u8"*"}));
  // An account without entries shows empty amounts.
  EXPECT_EQ(texts(shown)[5], (Texts{u8"1210", u8"Løn", u8"", u8"", u8"", u8""}));

  auto bare = period();
  bare.hide_text_and_sum_accounts = true;
  bare.signed_amounts = true;
  // Without headings and totals the blank lines go too. Signed amounts need one column per figure,
  // so six columns become four and credit turns negative.
  EXPECT_EQ(texts(fill(bare)), (std::vector<Texts>{{u8"1010", u8"Salg", u8"", u8"-1.000,00"},
                                                   {u8"1100", u8"Varekøb", u8"", u8"400,00"},
                                                   {u8"1420", u8"El", u8"200,00", u8"200,00"},
                                                   {u8"5820", u8"Bank", u8"-100,00", u8"400,00"},
                                                   {u8"5830", u8"Kasse", u8"0,00", u8"0,00"},
                                                   {u8"6000", u8"Moms", u8"-100,00", u8"0,00"}}));

  // Entries after the end date count in neither figure; an end date before
  // the start leaves every movement empty.
  auto const early = fill(period("2024-04-01", "2024-10-31"));
  // Row 13 is 6000. Voucher 4 falls after October 31, so there is no movement, and the balance is
  // the 100 in debit from voucher 2.
  EXPECT_EQ(early.rows[13][3], (Table_cell{}));
  EXPECT_EQ(early.rows[13][4].text, u8"100,00");
  auto const reversed = fill(period("2024-12-31", "2024-06-30"));
  EXPECT_EQ(reversed.rows[11][2].text + reversed.rows[11][3].text, u8"");
  // The balance runs up to the end date whatever the start: 1000 - 500 - 200 - 50 + 50 = 300 for
  // the bank.
  EXPECT_EQ(reversed.rows[11][4].text, u8"300,00");
}

TEST(Balance_columns, CountHeadingsAndLayout)
{
  struct Case {
    bool signed_amounts;
    bool hide_movement;
    std::size_t count;
  };
  // Number and name make two columns. The balance adds one if signed and two if not, and the
  // movement adds as many again unless hidden: 2 + 1, 2 + 2, 2 + 2 and 2 + 4.
  for (auto const c : {Case{true, true, 3}, Case{true, false, 4}, Case{false, true, 4}, Case{false, false, 6}}) {
    auto context = period();
    context.signed_amounts = c.signed_amounts;
    context.hide_movement = c.hide_movement;
    EXPECT_EQ(Balance_columns(context).formats.size(), c.count);
  }
  auto context = period();
  Balance_columns const six(context);
  EXPECT_EQ(six.formats[1], (Column_format{u8"", u8"kontonavn", Column_alignment::left, -25}));
  EXPECT_EQ(six.formats[3], (Column_format{u8"bevægelse", u8"kredit", Column_alignment::right, 13}));
  EXPECT_EQ(six.balance_debit_column, 4);
  context.signed_amounts = true;
  EXPECT_EQ(Balance_columns(context).formats[2], (Column_format{u8"bevægelse", u8"", Column_alignment::right, 14}));

  auto other = context;
  other.show_all_accounts = true;
  other.date_to = Simple_date(2024, 6, 30);
  // Dates and the choice of accounts change only the rows, so they leave the layout the same;
  // hiding the movement takes columns away.
  EXPECT_TRUE(context.same_layout_as(other));
  other.hide_movement = true;
  EXPECT_FALSE(context.same_layout_as(other));
}

TEST(Balance_rows, CursorReturnsToTheAccountOrTheNextShown)
{
  struct Case {
    long long account;
    long row;
    long column;
    Cell_position expected;
  };
  // The default report has 16 rows and six columns, with 1420 in row 7. After 1150 comes the total
  // at 1190, which is passed over, so 1420 is next. Row 12 exists and can be returned to; row 99
  // does not, and the column is dropped with it. Account 0 counts as no account, not as a number
  // before 1010, which would give row 1.
  Case const cases[] = {
      {1420, 0, 3, {7, 3}},    // the same account and column
      {1415, 0, 5, {7, 5}},    // not shown: the next account shown
      {1150, 0, 0, {7, 0}},    // totals and headings never match
      {1420, 0, 6, {7, 0}},    // a column that is gone
      {9000, 12, 2, {12, 2}},  // no account follows: the remembered row
      {9000, 99, 2, {0, 0}},
      {0, 12, 1, {12, 1}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.account);
    auto context = period();
    context.cursor_account = Account(c.account);
    context.cursor_row = c.row;
    context.cursor_column = c.column;
    EXPECT_EQ(fill(context).cursor, c.expected);
  }
}

// A total is what the journal gives for its sum account: its range can hold
// other totals, headings and accounts without entries, and the debtor
// account's amounts are those of its invoices.
TEST(Balance_rows, EachTotalIsTheJournalsAmountsForItsSumAccount)
{
  Book::Debtor_accounting_info debtor;
  debtor.used = true;
  debtor.debtor_account = Account(5810);
  debtor.next_invoice_number = Invoice_number(u8"F4");
  // The last field of a total is where its range starts. 1290 starts at 1000 as 1190 does, so
  // adding 1190 in would count its accounts twice. 9000 spans the whole chart, and as each voucher
  // balances, its accounts sum to zero in any period.
  Book const b = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1010;Salg;i\n"
                         "1020;Renter;i\n"
                         "1100;Varekøb;o\n"
                         "1190;Dækningsbidrag;si;;;1000\n"
                         "1290;Resultat;si;;;1000\n"
                         "5000;AKTIVER;t\n"
                         "5810;Debitorer;a\n"
                         "5820;Bank;a\n"
                         "5900;Aktiver i alt;sa;;;5000\n"
                         "6000;Moms;p\n"
                         "6900;Passiver i alt;sp;;;6000\n"
                         "9000;Kontrol;sa;;;1000\n"),
      {
          posting("1", "2023-12-20", "F1", "500,00"), posting("1", "2023-12-20", "1010", "-400,00"),
          posting("1", "2023-12-20", "6000", "-100,00"),
          posting("2", "2024-02-01", "F2", "1.250,00"), posting("2", "2024-02-01", "1010", "-1.000,00"),
          posting("2", "2024-02-01", "6000", "-250,00"),
          posting("3", "2024-03-05", "5820", "500,00"), posting("3", "2024-03-05", "F1", "-500,00"),
          posting("4", "2024-07-01", "1100", "80,00"), posting("4", "2024-07-01", "5820", "-80,00"),
          posting("5", "2025-01-10", "F3", "125,00"), posting("5", "2025-01-10", "1010", "-100,00"),
          posting("5", "2025-01-10", "6000", "-25,00"),
      },
      debtor);
  // Rows are found by name because a total shows a star for its number, so these names must be
  // unique in the chart.
  std::vector<std::pair<std::u8string, int>> const sums = {
      {u8"Dækningsbidrag", 1190}, {u8"Resultat", 1290}, {u8"Aktiver i alt", 5900},
      {u8"Passiver i alt", 6900}, {u8"Kontrol", 9000}};
  struct Period {
    char const* from;
    char const* to;
  };
  // Every entry, some before and after, and none.
  for (auto const p : {Period{"2023-01-01", "2025-12-31"}, Period{"2024-01-01", "2024-12-31"},
                       Period{"2024-03-01", "2024-06-30"}, Period{"2026-01-01", "2026-12-31"}}) {
    auto context = period(p.from, p.to);
    context.show_all_accounts = true;
    context.signed_amounts = true;
    // Kept in a variable because the same object must build the rows and give the column indexes
    // used below.
    Balance_columns const columns(context);
    auto const report = report_of(b, context, columns);
    for (auto const& [name, number] : sums) {
      SCOPED_TRACE(std::string(p.from) + " " + as_charptr(name.c_str()));
      auto const row = std::find_if(report.rows.begin(), report.rows.end(), [&name](Table_row const& r) {
        return r[1].text == name;
      });
      ASSERT_NE(row, report.rows.end());
      Money movement, balance;
      // For 2024, 5900 moves by 1250 - 500 on the invoices and 500 - 80 on the bank, 1170 in all.
      // F1 from 2023 adds 500 to the balance, which is 1670.
      b.cget_journal().get_account_movement_and_balance(b, Account_or_invoice_number(Account(number)),
                                                        context.date_from, context.date_to, &movement, &balance);
      EXPECT_EQ((*row)[static_cast<std::size_t>(columns.signed_movement_column)].text, movement.to_u8string(true));
      EXPECT_EQ((*row)[static_cast<std::size_t>(columns.signed_balance_column)].text, balance.to_u8string(true));
    }
  }
}
