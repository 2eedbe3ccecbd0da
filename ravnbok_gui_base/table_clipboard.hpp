// Cells as clipboard text, without a widget: TAB-separated CSV records, one
// per row, written and read with the program's own CSV dialect, and where a
// pasted block may go in a table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ravnbok_gui_base/table_selection.hpp"

namespace quorix {

using Text_records = std::vector<std::vector<std::u8string>>;

// Every record ends with "\n"; each field is cleaned and quoted by the CSV
// writer.
std::u8string tab_separated_text(Text_records const& records);

// Every line is a record, none a heading. Throws the CSV reader's errors,
// such as for control characters.
Text_records read_tab_separated_text(std::u8string const& text);

// The most lines one paste may bring: every table stays quick with this
// many more, and it is far beyond any block a bookkeeper copies.
inline constexpr long max_pasted_lines = 100'000;

// Throws std::runtime_error naming both counts for a text of more lines.
// Counted before the text is read: read, many more would take much memory
// only to be refused.
void check_pasted_line_count(std::u8string_view text);

struct Pasted_block {
  long height = 0;
  // The fields of the longest record.
  long width = 0;

  bool is_single_value() const { return height == 1 && width == 1; }
};

Pasted_block measure(Text_records const& records);

struct Block_place {
  long top = 0;
  long left = 0;
};

// A block goes at the top-left cell of a single selected cell when it fits
// there (rows may be appended with auto_append), otherwise only onto a
// selection of exactly its size. Throws std::runtime_error "Dimensioner
// passer ikke sammen" when it may go nowhere.
Block_place place_block(Pasted_block block, Table_selection const& selection, long rows, long columns,
                        bool auto_append);

}  // namespace quorix
