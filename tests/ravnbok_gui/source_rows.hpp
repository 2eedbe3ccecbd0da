// Every row of a list's row source, each formatted as a grid asks for it:
// into cells that come empty and valid.
#pragma once

#include <cstddef>
#include <vector>

#include "ravnbok_gui/table_rows.hpp"

namespace report_test {

inline std::vector<quorix::Table_row> rows_of(quorix::Table_row_source const& source, std::size_t columns)
{
  std::vector<quorix::Table_row> rows;
  for (long r = 0; r < source.size(); ++r) source.format_row(r, rows.emplace_back(columns));
  return rows;
}

}  // namespace report_test
