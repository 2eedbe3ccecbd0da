// A report model's columns and rows put into a read-only grid: the grid
// is built from the same plain data the models compute and the tests read.
#pragma once

#include <vector>

#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Expanding_input_table;

// Sets column after column, without editors; a negative width makes an
// auto-fit column.
void set_report_columns(Expanding_input_table& table, std::vector<Column_spec> const& specs);

// Replaces every row with these, drawn once; the cursor is the caller's.
void show_report_rows(Expanding_input_table& table, std::vector<Table_row> const& rows);

}  // namespace quorix
