// A report model's columns and rows put into a read-only grid: the grid
// is built from the same plain data the models compute and the tests read.
#pragma once

#include <vector>

#include "ravnbok_gui/table_rows.hpp"

class Fl_Group;

namespace quorix {

class Expanding_input_table;

// The look of every report grid, then its columns set one after the other,
// without editors: headings of two lines, rows of a fixed height, columns
// the user may resize down to 20 pixels, row numbers where asked for. A
// negative width makes an auto-fit column.
void set_report_columns(Expanding_input_table& table, std::vector<Column_format> const& formats, bool row_numbers);

// Takes the grid out of its group and deletes it once the event being
// handled is over: a view replaces its grid from a field's change, and a
// click on the grid that ends the field's edit is still in the grid's hands.
void discard_report_grid(Fl_Group& owner, Expanding_input_table* grid);

// Replaces every row with these, kept as they are and drawn once; the
// cursor is the caller's.
void show_report_rows(Expanding_input_table& table, std::vector<Table_row> rows);

}  // namespace quorix
