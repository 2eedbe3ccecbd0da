/*
 * Reads each row once and gathers the distinct non-empty texts per column in hash sets, so their
 * order in the result is unspecified.
 */
#include "ravnbok_gui_base/table_row_source.hpp"

#include <unordered_set>

namespace quorix {

Widest_texts every_text(Table_row_source const& rows, std::size_t columns)
{
  std::vector<std::unordered_set<std::u8string>> distinct(columns);
  std::vector<Plain_text_cell> cells;
  for (long row = 0; row < rows.size(); ++row) {
    // Reset for each row, since the texts were moved out of the cells.
    cells.assign(columns, Plain_text_cell());
    rows.format_row(row, cells);
    for (std::size_t c = 0; c < columns; ++c)
      if (!cells[c].text.empty()) distinct[c].insert(std::move(cells[c].text));
  }
  Widest_texts texts(columns);
  for (std::size_t c = 0; c < columns; ++c) texts[c].texts.assign(distinct[c].begin(), distinct[c].end());
  return texts;
}

}  // namespace quorix
