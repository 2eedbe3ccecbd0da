// A grid's columns set from their plain description (table_rows.hpp), the
// way the lists and reports of the views are built.
#pragma once

#include <vector>

#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Expanding_input_table;

// Column n of the table from specs[n]; the table must have that many
// columns. Cells have no editor.
void set_columns(Expanding_input_table& table, std::vector<Column_spec> const& specs);

}  // namespace quorix
