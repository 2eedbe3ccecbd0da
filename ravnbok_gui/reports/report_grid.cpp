/*
 * Gives report grids a common look, fills them with a model's rows and takes them down again.
 */
#include "ravnbok_gui/reports/report_grid.hpp"

#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include "ravnbok_gui/table_columns.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

void set_report_columns(Expanding_input_table& table, std::vector<Column_format> const& formats, bool row_numbers)
{
  table.row_header(row_numbers ? 1 : 0);
  table.col_header(1);
  table.row_resize(0);
  table.col_resize(1);
  table.col_resize_min(20);
  table.double_height_header();
  set_columns(table, formats);
}

void discard_report_grid(Fl_Group& owner, Expanding_input_table* grid)
{
  // Taken out of the group first, so the owner no longer has it as a child while the deletion
  // waits.
  owner.remove(grid);
  Fl::delete_widget(grid);
}

void show_report_rows(Expanding_input_table& table, std::vector<Table_row> rows)
{
  table.show_rows(formatted_rows(std::move(rows), [](Table_row const& row, Table_row& cells) {
    // A row shorter than the prepared cells leaves the rest as they were made; cells beyond them
    // are dropped.
    for (std::size_t c = 0; c < row.size() && c < cells.size(); ++c) cells[c] = row[c];
  }));
}

}  // namespace quorix
