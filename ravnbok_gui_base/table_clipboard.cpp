/*
 * Writes records as TAB-separated text, reads such text back with the same CSV traits, and decides
 * where a block may be pasted. Check the line count before reading; the records read are then
 * measured, and the measured block is placed against the selection.
 */
#include "ravnbok_gui_base/table_clipboard.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quorix/csv.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

std::u8string tab_separated_text(Text_records const& records)
{
  std::ostringstream out;
  csv::Writer writer(out, {}, csv::tab_traits());
  for (auto const& record : records) writer.put(record);
  return string_to_u8string(out.str());
}

Text_records read_tab_separated_text(std::u8string const& text)
{
  std::istringstream in(u8string_to_string(text));
  csv::Reader reader(in, false, csv::tab_traits());
  Text_records records;
  std::vector<std::u8string> record;
  while (reader.get(record)) records.push_back(record);
  // The reader drops the empty field after a line's last TAB, but a row
  // copied with an empty last cell must empty that cell when pasted.
  std::u8string_view rest = text;
  for (auto& r : records) {
    auto const end = rest.find(u8'\n');
    auto line = rest.substr(0, end);
    // Without a final line break, end is npos, and npos + 1 would wrap to 0 and leave the same
    // line for the next record; the rest is emptied instead.
    rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
    while (line.ends_with(u8'\r')) line.remove_suffix(1);
    // For the line "a", TAB, the reader gives one field, and this adds the empty second.
    if (line.ends_with(u8'\t')) r.emplace_back();
  }
  return records;
}

Pasted_block measure(Text_records const& records)
{
  Pasted_block block{static_cast<long>(records.size()), 0};
  for (auto const& record : records) block.width = std::max(block.width, static_cast<long>(record.size()));
  return block;
}

namespace {

// 161290 as "161.290".
std::string with_thousands_dots(long n)
{
  auto text = std::to_string(n);
  // Works from the right so that a dot put in does not shift the places still to come: 1234567
  // gets dots at 4 and 1, giving "1.234.567". Stopping at 0 keeps 999 free of a leading dot.
  for (auto at = static_cast<long>(text.size()) - 3; at > 0; at -= 3) text.insert(static_cast<std::size_t>(at), ".");
  return text;
}

}  // namespace

void check_pasted_line_count(std::u8string_view text)
{
  auto lines = static_cast<long>(std::count(text.begin(), text.end(), u8'\n'));
  // A last line without a line break counts too: "a\nb" is two lines, "a\n" is one, and an empty
  // text none.
  if (!text.empty() && !text.ends_with(u8'\n')) ++lines;
  if (lines > max_pasted_lines)
    throw std::runtime_error("Der kan højst indsættes " + with_thousands_dots(max_pasted_lines) +
                             " linjer ad gangen, men udklipsholderen indeholder " + with_thousands_dots(lines) +
                             " linjer.");
}

Block_place place_block(Pasted_block block, Table_selection const& s, long rows, long columns, bool auto_append)
{
  bool const single_cell = s.size() == 1;
  // With the top at row 3, a block of height 2 ends at row 4 and fits in 5 rows. auto_append lifts
  // the limit for rows only; columns must fit as they are.
  bool const rows_fit = s.row_top() + block.height - 1 < rows || auto_append;
  bool const columns_fit = s.col_left() + block.width - 1 < columns;
  bool const exact = s.rows() == block.height && s.columns() == block.width;
  if (!(single_cell && rows_fit && columns_fit) && !exact) throw std::runtime_error("Dimensioner passer ikke sammen");
  return {s.row_top(), s.col_left()};
}

}  // namespace quorix
