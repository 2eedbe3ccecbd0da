/*
 * Tests the daybook's rules as plain functions, without opening a window: the next free voucher
 * number, the rows shown and handed on, the cursor's repair, the reading of cells and the filling
 * of a new row. The first tests work on rows or a small journal built on the spot. The later ones
 * share a fixture whose chart, VAT codes and posted vouchers decide the expected values.
 * Suggestions for a new row come back as a list of cell writes, which shown() turns into text such
 * as "1/0=18" for row 1, column 0.
 */
#include "ravnbok_gui/daybook/daybook_rules.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/journal.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

// Each voucher gets two postings that add up to zero, 10,00 and -10,00.
Journal journal_using(std::vector<std::string> const& vouchers)
{
  Journal journal;
  for (auto const& voucher : vouchers) {
    journal.add(posting(voucher, "2024-03-01", "1300", "10,00"), u8"stempel");
    journal.add(posting(voucher, "2024-03-01", "5820", "-10,00"), u8"stempel");
  }
  return journal;
}

TEST(Daybook_rules, StepUpToUnusedTransactionNumber)
{
  auto const journal = journal_using({"18", "19", "21", "F20", "99999999"});
  struct Case {
    Voucher from;
    Voucher expected;
  };
  // From 18 the search passes 18 and 19, both used, and stops at 20. A number that is free
  // already, such as 22, is returned as it is.
  Case const cases[] = {
      {Voucher(18), Voucher(20)},
      {Voucher(22), Voucher(22)},
      // An invoice number F20 is not voucher number 20.
      {Voucher(20), Voucher(20)},
      {Voucher(99999998), Voucher(99999998)},
      // No number is left above the highest.
      {Voucher(99999999), Voucher()},
      {Voucher(), Voucher()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.from.to_string());
    auto const found = step_up_to_unused_transaction_number(journal, c.from);
    // Running out of numbers gives an invalid number as the result, not an exception, so validity
    // is compared as well as the text.
    EXPECT_EQ(found.is_valid(), c.expected.is_valid());
    EXPECT_EQ(found.to_string(), c.expected.to_string());
  }
}

TEST(Daybook_rules, TheGridEndsWithOneEmptyRow)
{
  auto const full = row("1", "2024-03-01", "1300", "", "1,00", "", "b");
  // The vector of size 1 holds one default entry, the blank row. An empty daybook gets it too, and
  // a blank row already at the end gets no second one.
  EXPECT_EQ(rows_to_show({}), std::vector<Daybook_entry>(1));
  EXPECT_EQ(rows_to_show({full}), (std::vector<Daybook_entry>{full, {}}));
  EXPECT_EQ(rows_to_show({full, {}}), (std::vector<Daybook_entry>{full, {}}));
}

TEST(Daybook_rules, RepairCursor)
{
  struct Case {
    std::int64_t row, column;
    std::int64_t repaired_row, repaired_column;
  };
  // With four rows and eight columns, rows 0 to 3 and columns 0 to 7 are valid. A row outside is
  // moved to the nearest end. The column falls back to 0 if it is outside or if the row had to
  // move: {7, 3} becomes {3, 0} although column 3 exists.
  constexpr Case cases[] = {
      {7, 3, 3, 0}, {4, 5, 3, 0}, {-1, 5, 0, 0}, {2, 9, 2, 0}, {2, 8, 2, 0}, {1, -1, 1, 0}, {2, 7, 2, 7}, {0, 0, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    Daybook_panel_context context{c.row, c.column, true};
    repair_cursor(context, 4);
    EXPECT_EQ(context.cursor_row, c.repaired_row);
    EXPECT_EQ(context.cursor_column, c.repaired_column);
    // The repair leaves the rest of the context as it was.
    EXPECT_TRUE(context.suggest_contra_account);
  }
}

TEST(Daybook_rules, ResultDropsTrailingRows)
{
  auto const full = row("1", "2024-03-01", "1300", "", "1,00", "", "b");
  // Holds no more than what new_row_cells suggests by itself, a number and a date.
  auto const number_and_date = row("2", "2024-03-02", "", "", "", "", "", "");
  std::vector<Daybook_entry> const rows{full, {}, number_and_date, {}};
  // With false, just the blank row at the end goes. With true, a row with no more than number and
  // date counts as blank too, so dropping continues through it up to the last full row.
  EXPECT_EQ(daybook_result(rows, false), (std::vector<Daybook_entry>{full, {}, number_and_date}));
  EXPECT_EQ(daybook_result(rows, true), (std::vector<Daybook_entry>{full}));
  // Empty rows inside the daybook stay: the check counts lines by them.
  std::vector<Daybook_entry> const inner{full, {}, full};
  EXPECT_EQ(daybook_result(inner, true), inner);
  // With no full row to stop at, nothing is left.
  EXPECT_TRUE(daybook_result({{}, number_and_date}, true).empty());
}

class Daybook_rules_book : public testing::Test {
protected:
  Test_book test_book;
  Book const& book = test_book.book;
  // Refers into the book, so book has to be declared, and thereby bound, first.
  Layout const& layout = book.cget_layout();
};

TEST_F(Daybook_rules_book, CellsNameAccountsByNumberFirst)
{
  struct Case {
    char const* text;
    int account;
    char const* vat_code;
  };
  // An account is found by number or shortcut, and letter case and surrounding blanks are ignored.
  // Account 0 means that none was found, as for the invoice number F7. The heading 1500 is found
  // like other accounts.
  constexpr Case cases[] = {
      // 5900 has the shortcut "5800"; the number wins.
      {"5800", 5800, ""},
      {"1200", 1200, "I"},
      {"kø", 1200, "I"},
      {"  VAREKØB ", 1200, "I"},
      {"b", 5820, ""},
      {"1500", 1500, ""},
      {"9999", 0, ""},
      {"F7", 0, ""},
      {"", 0, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(account_in_cell(layout, u8(c.text)).get_account_number().get_value(), c.account);
    // The pointer is null exactly where the other lookup gives account 0.
    EXPECT_EQ(find_account_in_cell(layout, u8(c.text)) != nullptr, c.account != 0);
    EXPECT_EQ(default_vat_code(layout, u8(c.text)), u8(c.vat_code));
  }
}

TEST_F(Daybook_rules_book, CellValues)
{
  EXPECT_TRUE(is_valid_voucher_cell(u8"42"));
  EXPECT_FALSE(is_valid_voucher_cell(u8""));
  EXPECT_FALSE(is_valid_voucher_cell(u8"0"));
  // Nine digits are too many; the highest number is 99999999.
  EXPECT_FALSE(is_valid_voucher_cell(u8"100000000"));
  EXPECT_TRUE(is_valid_date_cell(u8"2024-03-31"));
  // February 2024 has 29 days: the date must exist, not just have the right form.
  EXPECT_FALSE(is_valid_date_cell(u8"2024-02-30"));
  EXPECT_FALSE(is_valid_date_cell(u8""));
  EXPECT_EQ(amount_in_cell(u8"1.234,50").to_string(), "1.234,50");
  EXPECT_TRUE(amount_in_cell(u8"").empty());
  // An unreadable amount, or one too large as on the next line, gives an empty amount and no
  // exception.
  EXPECT_TRUE(amount_in_cell(u8"12,3,4").empty());
  EXPECT_TRUE(amount_in_cell(u8"99999999999999999").empty());
}

TEST_F(Daybook_rules_book, NewRowTakesTheNextNumberAndTheDateAbove)
{
  // The balance tells whether the voucher above is finished. Zero starts a new number, anything
  // else continues the old one.
  auto const balanced = Money::nullvalue();
  auto const open = Money(10);
  std::vector const rows{row("16", "2024-04-02", "1300", "", "1,00", "", "sparekasse"), Daybook_entry()};
  struct Case {
    char const* what;
    Money balance;
    bool suggest;
    std::vector<std::string> writes;
  };
  // Above stands 16. The next number, 17, is used in the journal, so a balanced daybook gets 18.
  Case const cases[] = {
      // The journal uses 17 and 19.
      {"balanced: the next number the journal does not use", balanced, false, {"1/0=18", "1/1=2024-04-02"}},
      {"unbalanced: the voucher goes on", open, false, {"1/0=16", "1/1=2024-04-02"}},
      // Even a bank that names no account.
      {"the bank of the row above", balanced, true, {"1/0=18", "1/1=2024-04-02", "1/7=sparekasse"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(new_row_cells(book, rows, 1, Daybook_column::voucher, c.balance, c.suggest)), c.writes);
  }

  std::vector const after_17{row("17", "2024-04-02", "1300", "", "1,00", "", "b"), Daybook_entry()};
  EXPECT_EQ(shown(new_row_cells(book, after_17, 1, Daybook_column::voucher, balanced, false)),
            (std::vector<std::string>{"1/0=18", "1/1=2024-04-02"}));
  // 18 + 1 = 19 is used in the journal, so the suggestion moves on to 20.
  std::vector const after_18{row("18", "2024-04-02", "1300", "", "1,00", "", "b"), Daybook_entry()};
  EXPECT_EQ(shown(new_row_cells(book, after_18, 1, Daybook_column::voucher, balanced, false)),
            (std::vector<std::string>{"1/0=20", "1/1=2024-04-02"}));
}

TEST_F(Daybook_rules_book, NewRowWithoutARowAboveFollowsTheJournal)
{
  std::vector<Daybook_entry> const empty_grid(1);
  // The latest posting is voucher 19 of 2024-03-05; no bank is suggested on
  // the first row.
  EXPECT_EQ(shown(new_row_cells(book, empty_grid, 0, Daybook_column::voucher, Money::nullvalue(), true)),
            (std::vector<std::string>{"0/0=20", "0/1=2024-03-05"}));
  // Cells of the row above that hold no number or date are passed over.
  std::vector const unreadable{row("x", "ukendt", "1300", "", "1,00", "", "b"), Daybook_entry()};
  // The balance is open, so the number is continued and not stepped up. As "x" cannot be
  // continued, the journal's latest voucher, 19, takes its place.
  EXPECT_EQ(shown(new_row_cells(book, unreadable, 1, Daybook_column::voucher, Money(1), false)),
            (std::vector<std::string>{"1/0=19", "1/1=2024-03-05"}));

  // Without postings the suggestion is voucher 1 on the first day of the period.
  Book const fresh(u8"Ny ApS", Simple_date(2025, 2, 1), Simple_date(2026, 1, 31), Layout(), {}, {}, Journal());
  EXPECT_EQ(shown(new_row_cells(fresh, empty_grid, 0, Daybook_column::voucher, Money::nullvalue(), false)),
            (std::vector<std::string>{"0/0=1", "0/1=2025-02-01"}));
}

TEST_F(Daybook_rules_book, OnlyTheFirstBlankRowAtTheEndIsFilled)
{
  auto const full = row("16", "2024-04-02", "1300", "", "1,00", "", "b");
  // The balance is zero and the bank is wanted, so an empty result can come only from the rows,
  // the row index or the column.
  auto const none = [&](std::vector<Daybook_entry> const& rows, std::size_t r, Daybook_column column) {
    return new_row_cells(book, rows, r, column, Money::nullvalue(), true).empty();
  };
  // The refusals in turn: a column other than the voucher's, a row already filled, the second of
  // two blank rows, a blank row with a full one below it, and an index past the last row.
  EXPECT_TRUE(none({full, {}}, 1, Daybook_column::date));
  EXPECT_TRUE(none({full, {}}, 0, Daybook_column::voucher));
  EXPECT_TRUE(none({full, {}, {}}, 2, Daybook_column::voucher));
  EXPECT_TRUE(none({full, {}, full, {}}, 1, Daybook_column::voucher));
  EXPECT_TRUE(none({full, {}}, 2, Daybook_column::voucher));
  EXPECT_FALSE(none({full, {}, {}}, 1, Daybook_column::voucher));
}

}  // namespace
