/*
 * Works out what the grid's function keys would change, without changing anything: each function
 * reads the rows as they stand and returns the cells to write. An empty result means that the key
 * does nothing there. The row must exist, which is checked before it is read, and each function
 * that looks at the row above deals with the first row separately.
 */
#include "ravnbok_gui/daybook/daybook_key_rules.hpp"

#include "quorix/oops.hpp"
#include "quorix/simple_date.hpp"

namespace quorix {

namespace {

void require_row(std::vector<Daybook_entry> const& rows, std::size_t row, char const* where)
{
  oops::precondition(row < rows.size(), where, "row < rows.size()");
}

int index(Daybook_column column) { return static_cast<int>(column); }

}  // namespace

std::vector<Cell_write> step_cells(std::vector<Daybook_entry> const& rows, std::size_t row, Daybook_column column,
                                   int step)
{
  require_row(rows, row, "step_cells");
  if (column != Daybook_column::date && column != Daybook_column::voucher) return {};
  // Only two columns get this far, so one choice between two checks is enough.
  auto const is_valid = column == Daybook_column::date ? is_valid_date_cell : is_valid_voucher_cell;
  auto const* text = &cell(rows[row], column);
  // Only the row directly above is tried, not rows further up. An empty voucher cell under "41"
  // with step 1 becomes "42"; if the row above has no valid number either, nothing is written.
  if (!is_valid(*text) && row > 0) text = &cell(rows[row - 1], column);
  if (!is_valid(*text)) return {};

  if (column == Daybook_column::date) {
    try {
      return {{row, column, (Simple_date(*text) + Simple_date::Days(step)).iso_u8string()}};
    } catch (Simple_date::bad_date const&) {
      // 2099-12-31 has no next day: the cell stays as it is.
      return {};
    }
  }
  return {{row, column, (Transaction_number(*text) + step).to_u8string()}};
}

std::vector<Cell_write> copy_from_above_cells(std::vector<Daybook_entry> const& rows, std::size_t row,
                                              Cell_area const& selection)
{
  require_row(rows, row, "copy_from_above_cells");
  if (row == 0) return {};
  std::vector<Cell_write> writes;
  // Sources are read from rows, never from the writes collected so far.
  auto const copy = [&](std::size_t from, std::size_t to) {
    for (int column = index(selection.left); column <= index(selection.right); ++column) {
      auto const c = static_cast<Daybook_column>(column);
      writes.push_back({to, c, cell(rows[from], c)});
    }
  };
  // The target is the cursor's row, not the selection's. row - 1 cannot wrap, as row 0 has
  // returned above.
  if (selection.top_row == selection.bottom_row) {
    copy(row - 1, row);
  } else if (selection.bottom_row == row && selection.top_row < row) {
    // With rows 2 to 5 selected and the cursor in row 5, row 2 is copied to rows 3, 4 and 5. If
    // the cursor is not in the bottom row, nothing is copied.
    for (auto to = selection.top_row + 1; to <= row; ++to) copy(selection.top_row, to);
  }
  return writes;
}

std::vector<Cell_write> copy_crosswise_from_above_cells(std::vector<Daybook_entry> const& rows, std::size_t row,
                                                        Cell_area const& selection)
{
  require_row(rows, row, "copy_crosswise_from_above_cells");
  // Of the selection only its height counts; which columns it covers makes no difference.
  if (row == 0 || selection.top_row != selection.bottom_row) return {};
  auto const& above = rows[row - 1];
  return {{row, Daybook_column::debit, above.credit}, {row, Daybook_column::credit, above.debit}};
}

std::vector<Cell_write> swap_debit_and_credit_cells(std::vector<Daybook_entry> const& rows, std::size_t row)
{
  require_row(rows, row, "swap_debit_and_credit_cells");
  auto const& entry = rows[row];
  return {{row, Daybook_column::debit, entry.credit}, {row, Daybook_column::credit, entry.debit}};
}

}  // namespace quorix
