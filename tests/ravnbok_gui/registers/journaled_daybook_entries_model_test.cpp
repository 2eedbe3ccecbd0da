/*
 * Checks the functions behind the list of posted daybook lines without opening a window. A stored
 * entry is turned into a row of cells, which must match the columns one for one. A remembered row
 * is fitted to the length of the list, and a row is turned into the voucher or invoice that the
 * journal opens on.
 */
#include "ravnbok_gui/registers/journaled_daybook_entries_model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quorix;

namespace {

Journaled_daybook_entry line(std::u8string voucher)
{
  return {{std::move(voucher), u8"1.3.24", u8"Husleje", u8"1300", u8"", u8"8.000", u8"", u8"b"},
          u8"2024-03-02T09:00:00Z|bo|bo@ravn.dk|mac"};
}

}  // namespace

TEST(Journaled_daybook_entries_model, RowsHoldTheStoredTextsAsTheyWereTyped)
{
  auto const row = journaled_daybook_entry_row(line(u8"57"));
  std::vector<std::u8string> texts;
  for (auto const& cell : row) texts.push_back(cell.text);
  // The date and amount as typed: nothing is reformatted.
  EXPECT_EQ(texts, (std::vector<std::u8string>{u8"57", u8"1.3.24", u8"Husleje", u8"1300", u8"", u8"8.000", u8"", u8"b",
                                               u8"2024-03-02T09:00:00Z|bo|bo@ravn.dk|mac"}));
  auto const columns = journaled_daybook_entries_columns();
  ASSERT_EQ(columns.size(), row.size());
  EXPECT_EQ(columns[5].heading_bottom, u8"(debet)");
  EXPECT_EQ(columns[6].heading_bottom, u8"kredit");
  EXPECT_EQ(columns[4].alignment, Column_alignment::centre);
}

TEST(Journaled_daybook_entries_model, TheRememberedRowIsKeptInsideTheList)
{
  struct Case {
    std::int64_t remembered;
    long rows;
    long row;
  };
  // Ten rows end at index 9, so 10 and 500 both become 9 and -4 becomes 0. An empty list gives 0,
  // not -1.
  for (auto const& c : {Case{3, 10, 3}, Case{-4, 10, 0}, Case{10, 10, 9}, Case{500, 10, 9}, Case{2, 0, 0}}) {
    SCOPED_TRACE(c.remembered);
    EXPECT_EQ(clamped_row(c.remembered, c.rows), c.row);
  }
}

TEST(Journaled_daybook_entries_model, TheJournalOpensOnTheRowsVoucherOrInvoice)
{
  std::vector<Journaled_daybook_entry> const entries{line(u8"57"), line(u8"F7"), line(u8"ukendt"), line(u8"")};
  EXPECT_EQ(journal_target(entries, 0), Transaction_or_invoice_number("57"));
  EXPECT_EQ(journal_target(entries, 1), Transaction_or_invoice_number("F7"));
  EXPECT_TRUE(journal_target(entries, 1).is_invoice());
  // Row 2 holds a text that is no number and row 3 an empty one; 4 is one past the four entries.
  for (std::int64_t row : {2, 3, 4, -1}) EXPECT_FALSE(journal_target(entries, row).is_valid()) << row;
}
