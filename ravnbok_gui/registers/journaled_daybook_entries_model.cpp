/*
 * Describes the posted daybook entries view as plain data: its columns, the cells of a row, the
 * texts that bound the widths, and the checks on a remembered row. The order of the columns ties
 * the first three together, so a column moved in one must be moved in the others.
 */
#include "ravnbok_gui/registers/journaled_daybook_entries_model.hpp"

#include <algorithm>

namespace quorix {

std::vector<Column_format> journaled_daybook_entries_columns()
{
  using enum Column_alignment;
  // The two texts are the heading's upper and lower line. The negative widths mark the columns
  // that stretch.
  return {{u8"", u8"bilagsnr", right, 8},   {u8"", u8"dato", right, 10},     {u8"", u8"tekst", left, -25},
          {u8"", u8"konto", right, 9},      {u8"moms-", u8"kode", centre, 5}, {u8"til", u8"(debet)", right, 13},
          {u8"fra", u8"kredit", right, 13}, {u8"bank/", u8"kasse", right, 9}, {u8"", u8"bogført", left, -15}};
}

Table_row journaled_daybook_entry_row(Journaled_daybook_entry const& entry)
{
  auto const& line = entry.entry;
  return {{line.voucher}, {line.date},   {line.text},           {line.account}, {line.vat_code},
          {line.debit},   {line.credit}, {line.contra_account}, {entry.posted}};
}

Widest_texts journaled_daybook_entries_bounds(std::vector<Journaled_daybook_entry> const& entries)
{
  // The text's column and the stamp's, as the columns are described.
  constexpr std::size_t text_column = 2;
  constexpr std::size_t posted_column = 8;
  // One element per column; those not filled below stay empty.
  Widest_texts bounds(journaled_daybook_entries_columns().size());
  bounds[text_column].longest.push_back(longest_texts_of(entries, [](Journaled_daybook_entry const& e) -> auto const& {
    return e.entry.text;
  }));
  bounds[posted_column].longest.push_back(longest_texts_of(entries, &Journaled_daybook_entry::posted));
  return bounds;
}

// With 5 rows, a remembered 12 gives 4 and 3 stays 3. The minimum is taken in 64 bits, before
// narrowing to long.
long clamped_row(std::int64_t remembered, long rows)
{
  if (rows <= 0 || remembered < 0) return 0;
  return static_cast<long>(std::min<std::int64_t>(remembered, rows - 1));
}

// Does not clamp: a row outside the list must not lead to another line's voucher.
Transaction_or_invoice_number journal_target(std::vector<Journaled_daybook_entry> const& entries,
                                             std::int64_t row)
{
  if (row < 0 || row >= static_cast<std::int64_t>(entries.size())) return {};
  return Transaction_or_invoice_number(entries[static_cast<std::size_t>(row)].entry.voucher);
}

}  // namespace quorix
