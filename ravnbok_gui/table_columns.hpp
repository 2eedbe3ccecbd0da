// A read-only grid's columns made from their plain description: headings,
// alignment and width in characters; a negative width marks a column that
// may be printed narrower.
#pragma once

#include <vector>

#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Expanding_input_table;

// Column i from formats[i]; the grid must have that many columns.
void set_columns(Expanding_input_table& table, std::vector<Column_format> const& formats);

}  // namespace quorix
