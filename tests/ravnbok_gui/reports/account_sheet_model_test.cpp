#include "ravnbok_gui/reports/account_sheet_model.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/source_rows.hpp"

using namespace quorix;
using report_test::posting;

namespace {

using Account = Account_number;

Layout sheet_chart()
{
  return report_test::chart(
      "1000;Salg;i\n1100;Varekøb;o\n5600;Debitorer;a;&deb\n5820;Bank;a\n5830;Kasse;a\n6000;Moms;p\n");
}

// Voucher 3 posts twice on 1100 against one VAT line; voucher 4 twice
// against two; voucher 5 clears the VAT account to zero.
Book const& book()
{
  static Book const b = report_test::book_of(
      sheet_chart(),
      {
          posting("1", "2024-01-10", "1000", "-100,00", "Salg januar"), posting("1", "2024-01-10", "5820", "100,00"),
          posting("2", "2024-02-10", "1100", "40,00"), posting("2", "2024-02-10", "6000", "10,00"),
          posting("2", "2024-02-10", "5820", "-50,00"),
          posting("3", "2024-03-10", "1100", "20,00"), posting("3", "2024-03-10", "1100", "5,00"),
          posting("3", "2024-03-10", "6000", "6,25"), posting("3", "2024-03-10", "5820", "-31,25"),
          posting("4", "2024-04-10", "1100", "30,00"), posting("4", "2024-04-10", "1100", "10,00"),
          posting("4", "2024-04-10", "6000", "7,50"), posting("4", "2024-04-10", "6000", "2,50"),
          posting("4", "2024-04-10", "5820", "-50,00"),
          posting("5", "2024-05-10", "6000", "-26,25"), posting("5", "2024-05-10", "5820", "26,25"),
          posting("F12", "2024-06-01", "F12", "125,00"), posting("F12", "2024-06-01", "1000", "-100,00"),
          posting("F12", "2024-06-01", "6000", "-25,00"),
      },
      {true, Account(5600), Invoice_number(13)});
  return b;
}

Account_sheet_panel_context context_for(long long account, std::string const& from = "", std::string const& to = "",
                                        bool signed_amounts = true)
{
  Account_sheet_panel_context context;
  context.account = Account(account);
  context.date_from = Simple_date(from, Simple_date::nothrow);
  context.date_to = Simple_date(to, Simple_date::nothrow);
  context.signed_amounts = signed_amounts;
  return context;
}

Account_sheet_panel_context compared(Account_sheet_panel_context context, long long compare_account)
{
  context.use_compare_account = true;
  context.compare_account = Account(compare_account);
  return context;
}

struct Account_sheet_fill {
  std::vector<Table_row> rows;
  Cell_position cursor;
};

// The rows as the sheet's grid shows them.
Account_sheet_fill fill(Account_sheet_panel_context const& context)
{
  Account_sheet_columns const columns(context);
  auto const sheet = account_sheet_rows(book(), context, columns);
  return {report_test::rows_of(*sheet.rows, columns.formats.size()), sheet.cursor};
}

std::vector<std::u8string> column(Account_sheet_fill const& sheet, long index)
{
  std::vector<std::u8string> texts;
  for (auto const& row : sheet.rows) texts.push_back(row[static_cast<std::size_t>(index)].text);
  return texts;
}

std::vector<std::u8string> texts(Table_row const& row)
{
  std::vector<std::u8string> result;
  for (auto const& cell : row) result.push_back(cell.text);
  return result;
}

using Texts = std::vector<std::u8string>;

}  // namespace

TEST(Account_sheet_columns, FollowTheFlags)
{
  auto context = context_for(5820);
  Account_sheet_columns const plain(context_for(5820, "", "", false));
  ASSERT_EQ(plain.formats.size(), 9u);
  EXPECT_EQ(plain.amount_to_column, 3);
  EXPECT_EQ(plain.signed_amount_column, -1);
  EXPECT_EQ(plain.formats[6], (Column_format{u8"saldo", u8"kredit", Column_alignment::right, 13}));
  EXPECT_EQ(plain.formats[8], (Column_format{u8"post-", u8"dato", Column_alignment::left, -23}));

  Account_sheet_columns const signed_columns(context);
  EXPECT_EQ(signed_columns.formats.size(), 7u);
  EXPECT_EQ(signed_columns.compare_account_column, -1);
  EXPECT_EQ(signed_columns.formats[2], (Column_format{u8"", u8"tekst", Column_alignment::left, -17}));

  Account_sheet_columns const with_compare(compared(context, 1100));
  ASSERT_EQ(with_compare.formats.size(), 8u);
  EXPECT_EQ(with_compare.compare_account_column, 5);
  EXPECT_EQ(with_compare.formats[5], (Column_format{u8"konto", u8"1100", Column_alignment::right, 14}));
  EXPECT_EQ(with_compare.sequence_number_column, 6);
}

TEST(Account_sheet_rows, OpeningRowCarriesTheBalanceBeforeThePeriod)
{
  auto const sheet = fill(context_for(5820, "2024-02-01", "2024-12-31"));
  ASSERT_EQ(sheet.rows.size(), 5u);
  EXPECT_EQ(texts(sheet.rows[0]), (Texts{u8"", u8"2024-02-01", u8"", u8"", u8"100,00", u8"", u8""}));
  EXPECT_EQ(texts(sheet.rows[1]), (Texts{u8"2", u8"2024-02-10", u8"tekst", u8"-50,00", u8"50,00", u8"5",
                                         u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac"}));
  EXPECT_EQ(column(sheet, 4), (Texts{u8"100,00", u8"50,00", u8"18,75", u8"-31,25", u8"-5,00"}));
}

TEST(Account_sheet_rows, PeriodBoundsAndAccountsWithoutEntries)
{
  // No entries at all: no rows, not even an opening row.
  EXPECT_TRUE(fill(context_for(5830, "2024-02-01", "2024-12-31")).rows.empty());
  EXPECT_TRUE(fill(context_for(0, "2024-02-01", "2024-12-31")).rows.empty());

  // Every entry before the period: only the opening row.
  auto const before = fill(context_for(1000, "2024-07-01", "2024-12-31"));
  ASSERT_EQ(before.rows.size(), 1u);
  EXPECT_EQ(before.rows[0][4].text, u8"-200,00");

  // No lower bound: no opening row; entries after the upper bound left out.
  auto const open_start = fill(context_for(1000, "", "2024-03-31"));
  EXPECT_EQ(column(open_start, 0), (Texts{u8"1"}));
  EXPECT_EQ(column(fill(context_for(1000)), 4), (Texts{u8"-100,00", u8"-200,00"}));

  // The debtor account's sheet holds the postings on invoice numbers.
  EXPECT_EQ(column(fill(context_for(5600)), 3), (Texts{u8"125,00"}));
}

// The texts that bound the two free-text columns, named without formatting
// a row: the texts of the sheet's own entries and of its compare account's,
// and the journal's stamps, each longest first; nothing where no entry is
// shown.
TEST(Account_sheet_rows, TheFreeTextColumnsAreBoundedByTheirEntriesTexts)
{
  auto const widest = [](Account_sheet_panel_context const& context) {
    Account_sheet_columns const columns(context);
    auto const bounds = account_sheet_rows(book(), context, columns).widest;
    EXPECT_EQ(bounds.size(), columns.formats.size());
    for (std::size_t c = 0; c < bounds.size(); ++c) {
      if (static_cast<long>(c) != columns.text_column && static_cast<long>(c) != columns.posting_time_column) {
        EXPECT_TRUE(bounds[c].empty()) << c;
      }
    }
    // Every list's texts, as many as there are.
    auto const listed = [](Column_bounds const& column) {
      EXPECT_TRUE(column.texts.empty());
      Texts all;
      for (auto const& longest : column.longest)
        for (auto const text : longest(std::numeric_limits<std::size_t>::max())) all.emplace_back(text);
      return all;
    };
    return std::pair(listed(bounds[static_cast<std::size_t>(columns.text_column)]),
                     listed(bounds[static_cast<std::size_t>(columns.posting_time_column)]));
  };
  Texts const stamps{u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac"};
  EXPECT_EQ(widest(context_for(1000)), std::pair(Texts{u8"Salg januar", u8"tekst"}, stamps));
  EXPECT_EQ(widest(context_for(1100)), std::pair(Texts{u8"tekst"}, stamps));
  EXPECT_EQ(widest(compared(context_for(1100), 1000)), std::pair(Texts{u8"tekst", u8"Salg januar", u8"tekst"}, stamps));
  EXPECT_EQ(widest(context_for(5830)), std::pair(Texts{}, Texts{}));
  EXPECT_EQ(widest(context_for(1000, "2024-07-01", "2024-12-31")), std::pair(Texts{}, Texts{}));
}

TEST(Account_sheet_rows, DebitAndCreditTextsFollowTheAccount)
{
  auto const vat = fill(context_for(6000, "", "", false));
  ASSERT_EQ(vat.rows.size(), 6u);
  // The liability's zero balance stands in the credit column.
  EXPECT_EQ(texts(vat.rows[4]), (Texts{u8"5", u8"2024-05-10", u8"tekst", u8"", u8"26,25", u8"", u8"0,00", u8"15",
                                       u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac"}));
  EXPECT_EQ(vat.rows[5][4].text, u8"25,00");
  EXPECT_EQ(vat.rows[5][6].text, u8"25,00");

  // An invoice as voucher shows as "F" and its number.
  EXPECT_EQ(column(fill(context_for(1000, "", "", false)), 0), (Texts{u8"1", u8"F12"}));
}

// A sheet's balances are summed as its rows are shown. A long sheet shown in
// turn (as printed and copied) and out of turn (as scrolled), across the
// balances kept between, shows the same rows, each balance the one above
// plus the row's amount.
TEST(Account_sheet_rows, ALongSheetShowsTheSameBalancesInAnyOrder)
{
  std::vector<Accounting_entry> postings;
  for (int i = 1; i <= 700; ++i) {
    auto const voucher = std::to_string(i);
    auto const date = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                      std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    auto const amount = Money::of_hundredths(((i * 37) % 2001 - 1000) * 100 + 25);
    postings.push_back(posting(voucher, date, "5820", amount.to_string(true)));
    postings.push_back(posting(voucher, date, "1000", (-amount).to_string(true)));
  }
  auto const long_book = report_test::book_of(sheet_chart(), postings);
  auto const context = context_for(5820, "2024-02-01", "2024-12-31");
  Account_sheet_columns const columns(context);
  auto const rows = [&] { return account_sheet_rows(long_book, context, columns).rows; };

  auto const in_turn = report_test::rows_of(*rows(), columns.formats.size());
  ASSERT_GT(in_turn.size(), 600u);
  EXPECT_EQ(in_turn[0][1].text, u8"2024-02-01");
  for (std::size_t r = 1; r < in_turn.size(); ++r)
    ASSERT_EQ(Money(in_turn[r][4].text), Money(in_turn[r - 1][4].text) + Money(in_turn[r][3].text)) << r;
  EXPECT_EQ(Money(in_turn.back()[4].text), long_book.get_balance(Account(5820)));

  auto const scrolled = rows();
  auto const last = static_cast<long>(in_turn.size()) - 1;
  for (long const r : {last, 0L, 1L, 300L, 257L, 256L, 255L, 511L, 512L, 513L, 2L, last - 1, 100L, 101L}) {
    Table_row row(columns.formats.size());
    scrolled->format_row(r, row);
    EXPECT_EQ(texts(row), texts(in_turn[static_cast<std::size_t>(r)])) << r;
  }
}

TEST(Account_sheet_rows, CompareEntriesBesideTheirPostingAndAfterTheLast)
{
  auto const context = compared(context_for(5820, "2024-02-01", "2024-12-31"), 1100);
  auto const sheet = fill(context);
  Account_sheet_columns const columns(context);
  // Voucher 3 has two 1100 lines for one bank line: the second gets a row
  // of its own, with empty amount and balance cells.
  EXPECT_EQ(column(sheet, columns.compare_account_column),
            (Texts{u8"", u8"40,00", u8"20,00", u8"5,00", u8"30,00", u8"10,00", u8""}));
  EXPECT_EQ(texts(sheet.rows[3]), (Texts{u8"3", u8"2024-03-10", u8"tekst", u8"", u8"", u8"5,00", u8"7",
                                         u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac"}));
  // Voucher 1 lies before the period: its compare entries are not shown.
  EXPECT_EQ(fill(compared(context_for(5820, "2024-02-01", "2024-12-31"), 1000)).rows.size(), 5u);
}

// Two postings of one voucher on one day each took every compare entry of
// that voucher and day, so the VAT lines were shown twice.
TEST(Account_sheet_rows, CompareEntriesAreShownOnceAcrossPostingsOfOneVoucher)
{
  auto const context = compared(context_for(1100), 6000);
  auto const sheet = fill(context);
  Account_sheet_columns const columns(context);
  EXPECT_EQ(column(sheet, columns.transaction_number_column), (Texts{u8"2", u8"3", u8"3", u8"4", u8"4"}));
  EXPECT_EQ(column(sheet, columns.signed_amount_column), (Texts{u8"40,00", u8"20,00", u8"5,00", u8"30,00", u8"10,00"}));
  EXPECT_EQ(column(sheet, columns.compare_account_column),
            (Texts{u8"10,00", u8"6,25", u8"", u8"7,50", u8"2,50"}));

  // The other way round: one posting, two compare entries.
  auto const reverse = compared(context_for(6000, "", "2024-04-30"), 1100);
  EXPECT_EQ(column(fill(reverse), Account_sheet_columns(reverse).compare_account_column),
            (Texts{u8"40,00", u8"20,00", u8"5,00", u8"30,00", u8"10,00"}));
}

TEST(Account_sheet_rows, CursorReturnsToItsCellOrHome)
{
  auto context = context_for(5820, "2024-02-01", "2024-12-31");
  context.row = 4;
  context.column = 6;
  EXPECT_EQ(fill(context).cursor, (Cell_position{4, 6}));
  context.column = 7;
  EXPECT_EQ(fill(context).cursor, (Cell_position{0, 0}));
  context.column = 1;
  context.row = 5;
  EXPECT_EQ(fill(context).cursor, (Cell_position{0, 0}));
}

TEST(Account_sheet_model, ContextAndDayMatching)
{
  auto a = context_for(5820, "2024-01-01", "2024-12-31");
  auto b = a;
  b.row = 7;
  b.signed_amounts = false;
  b.compare_account = Account(1100);
  EXPECT_TRUE(a.same_as(b));
  b.date_to = Simple_date(2024, 6, 30);
  EXPECT_FALSE(a.same_as(b));
  EXPECT_EQ(Account_sheet_panel_context(Account_or_invoice_number(std::string("F12"))).account, Account());
  EXPECT_EQ(Account_sheet_panel_context(Account_or_invoice_number(Account(1100))).account, Account(1100));

  auto const entries = book().cget_journal().get_account_entries(book(), Account(6000));
  auto const day = entries_for_date_and_transaction_number(entries, Simple_date(2024, 4, 10),
                                                           Transaction_or_invoice_number(std::string("4")));
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day.begin()->amount, Money(u8"7,50"));
  EXPECT_TRUE(entries_for_date_and_transaction_number(entries, Simple_date(2024, 6, 1),
                                                      Transaction_or_invoice_number(std::string("12")))
                  .empty());
  EXPECT_EQ(entries_for_date_and_transaction_number(entries, Simple_date(2024, 6, 1),
                                                    Transaction_or_invoice_number(std::string("F12")))
                .size(),
            1u);
}
