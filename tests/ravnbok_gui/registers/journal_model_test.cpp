/*
 * Tests the data behind the journal view without a window. The context gives the sort order, the
 * amount layout and the wanted cursor; journal_view_rows turns it into row positions and a cursor,
 * and journal_row_source makes the cells from these with the chart, the voucher files and the
 * columns. Journal_rows runs this chain on nine fixed entries, so the expected row numbers depend
 * on their order. The tests without the fixture cover the bounds of the columns, the menu offers
 * and the titles.
 */
#include "ravnbok_gui/registers/journal_model.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/vouchers.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/source_rows.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Texts = std::vector<std::u8string>;
using Sort_order = Journal_panel_context::Sort_order;

struct Journal_fill {
  std::vector<Table_row> rows;
  Cell_position cursor;
};

constexpr char8_t const stamp[] = u8"2024-03-03T10:00:00Z|bo|bo@ravn.dk|mac";

// Empty account and amount strings make a comment, as entry 7 below. The entries share one stamp,
// which the test of the column bounds uses to see that it is listed once.
Journal_entry entry(long long sequence, std::string const& voucher, std::string const& date,
                    std::string const& account, std::string const& amount, std::u8string const& text = u8"tekst")
{
  return {Sequence_number(sequence), stamp, Transaction_or_invoice_number(voucher), Simple_date(date),
          text, Account_or_invoice_number(account), Money(amount)};
}

// A zero posting on an expense and an income account, an invoice, a
// comment, and an account the chart does not have.
Journal journal()
{
  // The sequence numbers follow the order of adding, so in posting order entry n stands on row n -
  // 1. Voucher 7 returns as entry 7 after F12, which makes posting order and voucher order differ.
  Journal j;
  for (auto const& e : {entry(1, "7", "2024-02-01", "1000", "-100,00", u8"Salg"),
                        entry(2, "7", "2024-02-01", "5820", "100,00"), entry(3, "3", "2024-01-15", "1100", "0,00"),
                        entry(4, "3", "2024-01-15", "1000", "0,00"), entry(5, "F12", "2024-03-01", "F12", "125,00"),
                        entry(6, "F12", "2024-03-01", "1000", "-125,00"),
                        entry(7, "7", "2024-03-02", "", "", u8"Bilag omdøbt"),
                        entry(8, "8", "2024-03-03", "9999", "5,00"), entry(9, "8", "2024-03-03", "5820", "-5,00")})
    j.add(e);
  return j;
}

// 9999 is left out so that entry 8 has no name to show. Debitorer is in the chart without
// postings, which the bounds of the name column need.
Layout chart() { return report_test::chart("1000;Salg;i\n1100;Varekøb;o\n5600;Debitorer;a;&deb\n5820;Bank;a\n"); }

// Two files on voucher 7 and one on F12.
class Journal_rows : public ::testing::Test {
protected:
  Journal_rows()
  {
    std::filesystem::create_directory(dir / "bilag");
    for (auto name : {"bilag 0007-1 a.pdf", "bilag 0007-2 b.pdf", "bilag 0F12-1 c.pdf"})
      test_support::write_file(dir / "bilag" / name, "%PDF-1.4\n");
    fingerprint_protected_ofile list(dir / "bilag.csv", std::ios::binary | std::ios::trunc);
    list << "bilagsnummer;filnavn;check\n7;bilag 0007-1 a.pdf;\n7;bilag 0007-2 b.pdf;\nF12;bilag 0F12-1 c.pdf;\n";
    list.commit();
    // Assigned here and not in a member initializer, because the files and the committed list have
    // to exist before they are read.
    vouchers = Vouchers(dir / "bilag.csv", dir / "bilag", 3);
  }

  // The context is not const: building the view uses up the requested voucher in it, so a second
  // call with the same context may give another cursor.
  Journal_fill fill(Journal_panel_context& context)
  {
    Journal_columns const columns(context.signed_amounts);
    auto view = journal_view_rows(journal_, context);
    // Moving the positions out leaves the cursor in view untouched, so it can still be returned
    // below.
    auto const source = journal_row_source(journal_, layout_, vouchers, columns, std::move(view.positions));
    return {report_test::rows_of(*source, columns.formats.size()), view.cursor};
  }

  test_support::Temp_dir dir;
  Vouchers vouchers;
  Journal journal_ = journal();
  Layout layout_ = chart();
};

std::vector<Texts> texts(Journal_fill const& fill)
{
  std::vector<Texts> rows;
  for (auto const& row : fill.rows) {
    rows.emplace_back();
    for (auto const& cell : row) rows.back().push_back(cell.text);
  }
  return rows;
}

}  // namespace

TEST_F(Journal_rows, PostingOrderWithDebitAndCredit)
{
  Journal_panel_context context;
  auto const journal_fill = fill(context);
  // Entry 1 of -100,00 shows 100,00 in the credit column, entry 2 its 100,00 in the debit column.
  // The count of files belongs to the voucher and not to the entry: the three rows of voucher 7
  // show 2, those of F12 show 1, and vouchers 3 and 8 have the placeholder.
  std::vector<Texts> const expected = {
      {u8"7", u8"2024-02-01", u8"Salg", u8"1000", u8"Salg", u8"", u8"100,00", u8"2", u8"1", stamp},
      {u8"7", u8"2024-02-01", u8"tekst", u8"5820", u8"Bank", u8"100,00", u8"", u8"2", u8"2", stamp},
      // A zero stands where the account normally stands.
      {u8"3", u8"2024-01-15", u8"tekst", u8"1100", u8"Varekøb", u8"0,00", u8"", u8"--", u8"3", stamp},
      {u8"3", u8"2024-01-15", u8"tekst", u8"1000", u8"Salg", u8"", u8"0,00", u8"--", u8"4", stamp},
      {u8"F12", u8"2024-03-01", u8"tekst", u8"F12", u8"F12", u8"125,00", u8"", u8"1", u8"5", stamp},
      {u8"F12", u8"2024-03-01", u8"tekst", u8"1000", u8"Salg", u8"", u8"125,00", u8"1", u8"6", stamp},
      {u8"7", u8"2024-03-02", u8"Bilag omdøbt", u8"", u8"", u8"", u8"", u8"2", u8"7", stamp},
      {u8"8", u8"2024-03-03", u8"tekst", u8"9999", u8"", u8"5,00", u8"", u8"--", u8"8", stamp},
      {u8"8", u8"2024-03-03", u8"tekst", u8"5820", u8"Bank", u8"", u8"5,00", u8"--", u8"9", stamp},
  };
  EXPECT_EQ(texts(journal_fill), expected);
  // Only the placeholder of a voucher without files is marked.
  for (auto const& row : journal_fill.rows)
    for (std::size_t column = 0; column < row.size(); ++column)
      EXPECT_EQ(row[column].valid, !(column == 7 && row[column].text == u8"--"));
  EXPECT_EQ(journal_fill.cursor, (Cell_position{0, 0}));
}

TEST_F(Journal_rows, SignedAmountsAndTheOrders)
{
  Journal_panel_context context;
  context.signed_amounts = true;
  context.sort_order = Sort_order::voucher_order;
  auto const journal_fill = fill(context);
  std::vector<std::u8string> vouchers_column, amounts;
  for (auto const& row : journal_fill.rows) {
    vouchers_column.push_back(row[0].text);
    amounts.push_back(row[5].text);
  }
  // Plain numbers come before invoice numbers, and the entries of a voucher keep their posting
  // order. Voucher 7 thus gives entries 1, 2 and 7, which is why the amounts below run -100,00,
  // 100,00 and empty.
  EXPECT_EQ(vouchers_column, (Texts{u8"3", u8"3", u8"7", u8"7", u8"7", u8"8", u8"8", u8"F12", u8"F12"}));
  EXPECT_EQ(amounts, (Texts{u8"0,00", u8"0,00", u8"-100,00", u8"100,00", u8"", u8"5,00", u8"-5,00", u8"125,00",
                            u8"-125,00"}));
  // One signed column replaces debit and credit, so ten columns become nine. Code that needs a
  // column should ask Journal_columns for its index and not use a fixed number.
  EXPECT_EQ(Journal_columns(true).formats.size(), 9u);
  EXPECT_EQ(Journal_columns(true).formats[5], (Column_format{u8"beløb", u8"", Column_alignment::right, 14}));
  EXPECT_EQ(Journal_columns(false).formats[6], (Column_format{u8"fra", u8"(kredit)", Column_alignment::right, 13}));
  EXPECT_EQ(Journal_columns(false).files_column, 7);

  // The comment has no account and comes first.
  context.sort_order = Sort_order::account_order;
  EXPECT_EQ(fill(context).rows[0][2].text, u8"Bilag omdøbt");
  EXPECT_EQ(fill(context).rows[1][3].text, u8"1000");
  // Invoice numbers sort after the account numbers, so F12 ends the list even behind 9999.
  EXPECT_EQ(fill(context).rows.back()[3].text, u8"F12");
}

TEST_F(Journal_rows, CursorOnTheRequestedVoucherThenOnTheRememberedEntry)
{
  Journal_panel_context context;
  context.transaction_number = Transaction_or_invoice_number(std::string("F12"));
  context.post_number = Sequence_number(8);
  // The requested voucher wins over the remembered entry 8: the first posting of F12 is entry 5,
  // on row 4 counted from 0.
  EXPECT_EQ(fill(context).cursor, (Cell_position{4, 0}));
  // The request is used once; then the remembered entry counts.
  EXPECT_FALSE(context.transaction_number.is_valid());
  // With the request gone, entry 8 decides, which is row 7 in posting order.
  EXPECT_EQ(fill(context).cursor, (Cell_position{7, 0}));

  context.sort_order = Sort_order::voucher_order;
  context.transaction_number = Transaction_or_invoice_number(std::string("7"));
  // Voucher 3 takes rows 0 and 1 in this order, so voucher 7 starts on row 2.
  EXPECT_EQ(fill(context).cursor, (Cell_position{2, 0}));
  context.post_number = Sequence_number();
  // With neither a request nor a remembered entry the cursor falls back to the first row.
  EXPECT_EQ(fill(context).cursor, (Cell_position{0, 0}));
}

// The text and stamp columns are bounded without formatting every row: by
// the journal's texts and stamps, longest first, as many as the grid asks
// for; the other columns by the few texts that can be widest.
TEST(Journal_model, TheFreeTextColumnsAreBoundedByTheJournalsTextsLongestFirst)
{
  Journal_columns const columns(false);
  auto const bounds = [&columns](Journal const& j, long column) {
    return journal_column_bounds(j, chart(), columns)[static_cast<std::size_t>(column)];
  };
  EXPECT_TRUE(bounds(Journal(), columns.text_column).empty());
  EXPECT_TRUE(bounds(Journal(), columns.posted_column).empty());

  Journal j;
  long long sequence = 0;
  int voucher = 0;
  // Both entries of a voucher carry its text, so six entries hold three different texts and the
  // bounds must list them without repeats.
  for (auto const* text : {u8"kort", u8"den længste tekst", u8"mellemlang"}) {
    ++voucher;
    j.add(entry(++sequence, std::to_string(voucher), "2024-02-01", "1000", "-1,00", text));
    j.add(entry(++sequence, std::to_string(voucher), "2024-02-01", "5820", "1,00", text));
  }
  auto const listed = [](Column_bounds const& column, std::size_t n) {
    EXPECT_TRUE(column.texts.empty());
    EXPECT_EQ(column.longest.size(), 1u);
    // The argument is an upper limit: asked for 9 with three texts at hand, the function gives
    // three.
    auto const views = column.longest.front()(n);
    return Texts(views.begin(), views.end());
  };
  EXPECT_EQ(listed(bounds(j, columns.text_column), 2), (Texts{u8"den længste tekst", u8"mellemlang"}));
  EXPECT_EQ(listed(bounds(j, columns.text_column), 9), (Texts{u8"den længste tekst", u8"mellemlang", u8"kort"}));
  EXPECT_EQ(listed(bounds(j, columns.posted_column), 9), Texts{j.get_all_entries().front().timestamp});
  EXPECT_TRUE(bounds(j, columns.account_column).longest.empty());
  // The names of the accounts posted to, not the chart's: its longest
  // names kept the texts short beside an empty name column.
  auto const names = bounds(j, columns.account_name_column).texts;
  // The postings of j go to 1000 and 5820 alone, hence Salg and Bank and neither of the chart's
  // other two names.
  for (auto const* name : {u8"Salg", u8"Bank"}) EXPECT_NE(std::ranges::find(names, name), names.end()) << as_charptr(name);
  for (auto const* name : {u8"Varekøb", u8"Debitorer"}) EXPECT_EQ(std::ranges::find(names, name), names.end()) << as_charptr(name);
}

TEST(Journal_model, MenuOffersAndTitles)
{
  struct Case {
    char8_t const* account;
    char8_t const* voucher;
    Journal_menu_offer offer;
  };
  // With an invoice number as the account, the offer depends on the voucher too: F12 gives {true,
  // false} on its own voucher, {false, true} on voucher 7 and {true, true} on F13.
  Case const cases[] = {
      {u8"1000", u8"7", {false, true}}, {u8"F12", u8"F12", {true, false}}, {u8"F12", u8"7", {false, true}},
      {u8"F12", u8"F13", {true, true}}, {u8"", u8"7", {false, true}},      {u8"", u8"", {false, true}},
  };
  for (auto const& c : cases) EXPECT_EQ(journal_menu_offer(c.account, c.voucher), c.offer);

  EXPECT_EQ(journal_title_ending(Sort_order::amount_order), u8"ordnet efter beløb");
  EXPECT_EQ(journal_title_ending(Sort_order::account_order), u8"ordnet efter konto- og fakturanummer");
  EXPECT_EQ(journal_order_choices[0].text, u8"bilagsorden");
  // The choice listed first has the value 2, so a place in the list must not be cast to a
  // Sort_order; the order is read from the choice.
  EXPECT_EQ(static_cast<int>(journal_order_choices[0].order), 2);
}
