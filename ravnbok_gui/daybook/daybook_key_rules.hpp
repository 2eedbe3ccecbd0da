// The daybook grid's own keys as changes of its rows: F5 and Shift+F5 step a
// date or voucher number on from the cell or the row above, F6 copies from
// the row above (Shift+F6 crosswise, debit from credit and credit from
// debit), F7 swaps a row's debit and credit. Each returns the cells to
// write; the grid finishes an edit in progress first, hands over its cells
// as typed and writes the result through its own cell logic.
#pragma once

#include <cstddef>
#include <vector>

#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"

namespace quorix {

// The selected cells, corners included.
struct Cell_area {
  std::size_t top_row = 0;
  std::size_t bottom_row = 0;
  Daybook_column left = Daybook_column::voucher;
  Daybook_column right = Daybook_column::voucher;
};

// F5 (step 1) and Shift+F5 (step -1) on the cursor's cell: a date one day on
// in ISO form, or a voucher number one on (empty past either end of the
// numbers). A cell without a valid date or number steps from the row
// above's instead. Nothing in other columns, and nothing when the date
// would leave the calendar.
std::vector<Cell_write> step_cells(std::vector<Daybook_entry> const& rows, std::size_t row, Daybook_column column,
                                   int step);

// F6: a selection in one row takes the row above's cells of its columns; a
// selection of several rows ending in the cursor's row takes its top row's
// cells all the way down. Nothing on the first row.
std::vector<Cell_write> copy_from_above_cells(std::vector<Daybook_entry> const& rows, std::size_t row,
                                              Cell_area const& selection);

// Shift+F6, for a selection in one row: the cursor's debit takes the row
// above's credit and its credit the row above's debit. Nothing on the first
// row.
std::vector<Cell_write> copy_crosswise_from_above_cells(std::vector<Daybook_entry> const& rows, std::size_t row,
                                                        Cell_area const& selection);

// F7: the row's debit and credit change places.
std::vector<Cell_write> swap_debit_and_credit_cells(std::vector<Daybook_entry> const& rows, std::size_t row);

}  // namespace quorix
