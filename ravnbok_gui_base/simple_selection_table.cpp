/*
 * Fills a one-column table with texts and returns the one on the selected row, using the row
 * number as index into its own copy of the list.
 */
#include "ravnbok_gui_base/simple_selection_table.hpp"

#include <FL/Enumerations.H>

namespace quorix {
Simple_selection_table::Simple_selection_table(int x, int y, int w, int h, parameter_type p)
    : Selection_table_base(x, y, w, h, 1, row_select), items(p.items)
{
  set_list_grid(false);
  set_column_data(0, u8"", u8"", FL_ALIGN_LEFT, -120, nullptr, 0);
  if (p.letter_select) set_letter_select_column(0);
  reserve_rows(static_cast<long>(items.size()));
  for (auto const& item : items) append_row(std::vector<Plain_text_cell>{{item}});
  show_appended_rows();
  // A row outside the list falls back to the first: 7 in a list of five becomes 0.
  cursor_to(0 <= p.preselected && p.preselected < rows() ? p.preselected : 0, 0);
  fit_columns();
}

// With no rows the range is empty, so this is false and get_result never indexes items.
bool Simple_selection_table::has_result() const { return 0 <= select_row && select_row < rows(); }

std::u8string Simple_selection_table::get_result() const
{
  if (!has_result()) return {};
  return items[static_cast<std::size_t>(select_row)];
}

}  // namespace quorix
