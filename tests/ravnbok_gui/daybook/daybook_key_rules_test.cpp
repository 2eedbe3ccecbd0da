/*
 * Checks the daybook's key rules without a grid: each rule gets the rows, the cursor's row and a
 * column or area, and returns the cells to write. The tests compare these as "row/column=text",
 * counted from 0, where an empty text clears the cell and an empty list leaves everything as it
 * is.
 */
#include "ravnbok_gui/daybook/daybook_key_rules.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

using C = Daybook_column;

// The area's order is first row, last row, first column, last column, both ends included.
Cell_area one_cell(std::size_t row, C column) { return {row, row, column, column}; }

TEST(Daybook_keys, F5StepsDatesAndVoucherNumbers)
{
  // The rows serve as neighbours too: row 1 is empty and so steps from row 0, while rows 2 to 4
  // hold the limits.
  std::vector const rows{row("41", "2024-03-31", "1300", "", "100", "", "b"), row("", "", "", "", "", "", ""),
                         row("x", "1900-01-01", "", "", "", "", ""), row("1", "2024-01-01", "", "", "", "", ""),
                         row("99999999", "2099-12-31", "", "", "", "", "")};
  struct Case {
    std::size_t row;
    C column;
    int step;
    std::vector<std::string> writes;
  };
  // A filled cell steps from its own value, an empty one from the cell above: row 1 has no date,
  // so row 0's 2024-03-31 gives 2024-04-01.
  Case const cases[] = {
      {1, C::date, 1, {"1/1=2024-04-01"}},
      {1, C::date, -1, {"1/1=2024-03-30"}},
      {0, C::date, 1, {"0/1=2024-04-01"}},
      {1, C::voucher, 1, {"1/0=42"}},
      {1, C::voucher, -1, {"1/0=40"}},
      {0, C::voucher, 1, {"0/0=42"}},
      // Below 1 and past the highest number the cell is emptied.
      {3, C::voucher, -1, {"3/0="}},
      {4, C::voucher, 1, {"4/0="}},
      // The calendar ends: the cell stays.
      {4, C::date, 1, {}},
      {2, C::date, -1, {}},
      // Neither "x" nor the empty cell above holds a number.
      {2, C::voucher, 1, {}},
      {1, C::text, 1, {}},
      {1, C::debit, 1, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(static_cast<int>(c.column)) + " " +
                 std::to_string(c.step));
    EXPECT_EQ(shown(step_cells(rows, c.row, c.column, c.step)), c.writes);
  }
  // Nothing above the first row.
  std::vector const first{row("", "", "", "", "", "", "")};
  EXPECT_TRUE(step_cells(first, 0, C::voucher, 1).empty());
  EXPECT_TRUE(step_cells(first, 0, C::date, 1).empty());
}

TEST(Daybook_keys, F6CopiesFromAbove)
{
  std::vector const rows{row("7", "2024-03-01", "1300", "I", "100,00", "", "b", "Husleje"),
                         row("", "", "", "", "", "", ""), row("", "", "", "", "", "", ""),
                         row("", "", "", "", "", "", "")};
  EXPECT_EQ(shown(copy_from_above_cells(rows, 1, one_cell(1, C::text))), std::vector<std::string>{"1/2=Husleje"});
  // A single-row area takes each column from the row above, the VAT code included.
  EXPECT_EQ(shown(copy_from_above_cells(rows, 1, {1, 1, C::account, C::debit})),
            (std::vector<std::string>{"1/3=1300", "1/4=I", "1/5=100,00"}));
  // Several rows ending in the cursor's: the top row fills down.
  EXPECT_EQ(shown(copy_from_above_cells(rows, 2, {0, 2, C::voucher, C::date})),
            (std::vector<std::string>{"1/0=7", "1/1=2024-03-01", "2/0=7", "2/1=2024-03-01"}));
  // The area ends in row 2 but the cursor is in row 1, so nothing is copied.
  EXPECT_TRUE(copy_from_above_cells(rows, 1, {0, 2, C::voucher, C::date}).empty());
  EXPECT_TRUE(copy_from_above_cells(rows, 0, one_cell(0, C::text)).empty());
}

TEST(Daybook_keys, ShiftF6CopiesCrosswise)
{
  std::vector const rows{row("7", "2024-03-01", "1300", "", "", "250,00", "b"), row("", "", "", "", "12", "", "")};
  // The cursor's column does not matter: both amounts are written, credit 250,00 to debit and the
  // empty debit to credit, replacing the 12 typed there.
  EXPECT_EQ(shown(copy_crosswise_from_above_cells(rows, 1, one_cell(1, C::account))),
            (std::vector<std::string>{"1/5=250,00", "1/6="}));
  // Unlike plain F6, an area of several rows is refused even when it ends in the cursor's row.
  EXPECT_TRUE(copy_crosswise_from_above_cells(rows, 1, {0, 1, C::debit, C::debit}).empty());
  EXPECT_TRUE(copy_crosswise_from_above_cells(rows, 0, one_cell(0, C::debit)).empty());
}

TEST(Daybook_keys, F7SwapsDebitAndCreditAsTyped)
{
  std::vector const rows{row("7", "2024-03-01", "1300", "", "100", "", "b"), row("", "", "", "", "1x", "2,5", "")};
  // Both cells are written even when one is empty; otherwise the 100 would stand on both sides.
  EXPECT_EQ(shown(swap_debit_and_credit_cells(rows, 0)), (std::vector<std::string>{"0/5=", "0/6=100"}));
  // The texts move unread, so "1x" changes sides although it is no amount.
  EXPECT_EQ(shown(swap_debit_and_credit_cells(rows, 1)), (std::vector<std::string>{"1/5=2,5", "1/6=1x"}));
}

}  // namespace
