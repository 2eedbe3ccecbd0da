/*
 * Checks how a set of used numbers is gathered into runs and shown as table rows. The helper
 * passes number texts through the run and row functions and returns the cell texts, so each
 * expectation reads as first number, last number and an empty third cell.
 */
#include "ravnbok_gui/registers/used_numbers_model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quorix;

namespace {

std::vector<std::vector<std::u8string>> runs_of(std::vector<std::string> const& numbers)
{
  std::set<Transaction_or_invoice_number> used;
  for (auto const& n : numbers) used.insert(Transaction_or_invoice_number(n));
  std::vector<std::vector<std::u8string>> rows;
  for (auto const& run : used_number_runs(used)) {
    // The row gets one cell per column before it is filled, so a new column would lengthen each
    // expected row below.
    Table_row row(used_number_columns().size());
    used_number_row(run, row);
    rows.emplace_back();
    for (auto const& cell : row) rows.back().push_back(cell.text);
  }
  return rows;
}

}  // namespace

TEST(Used_number_runs, RunsOfConsecutiveNumbersNeverCrossingKinds)
{
  using Rows = std::vector<std::vector<std::u8string>>;
  EXPECT_EQ(runs_of({}), Rows{});
  EXPECT_EQ(runs_of({"1", "2", "3", "5", "7", "8"}),
            (Rows{{u8"1", u8"3", u8""}, {u8"5", u8"5", u8""}, {u8"7", u8"8", u8""}}));
  // Input order does not matter, as the set sorts: plain numbers come before those with F.
  EXPECT_EQ(runs_of({"F5", "1", "2", "F1", "F2"}),
            (Rows{{u8"1", u8"2", u8""}, {u8"F1", u8"F2", u8""}, {u8"F5", u8"F5", u8""}}));
  EXPECT_EQ(runs_of({"2", "F3"}), (Rows{{u8"2", u8"2", u8""}, {u8"F3", u8"F3", u8""}}));
  // These two are neighbours in the set's order, yet a run must not join them.
  EXPECT_EQ(runs_of({"99999999", "F1"}), (Rows{{u8"99999999", u8"99999999", u8""}, {u8"F1", u8"F1", u8""}}));
  ASSERT_EQ(used_number_columns().size(), 3u);
  EXPECT_EQ(used_number_columns()[0], (Column_format{u8"fra", u8"nummer", Column_alignment::right, 8}));
}
