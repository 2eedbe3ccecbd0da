/*
 * Fills a three-column table with the lines of the ERST chart and keeps the number under the
 * cursor in current. populate builds the rows and places the cursor, and each later cursor move
 * passes through take_row, which refreshes current. A row with a tag counts as a heading and
 * leaves current invalid, so has_result is false there. Select_erst_account runs the table in a
 * dialogue.
 */
#include "ravnbok_gui_base/erst_account_selection_table.hpp"

#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui_base/selection_window.hpp"

namespace quorix {
ERST_account_selection_table_base::ERST_account_selection_table_base(int x, int y, int w, int h, parameter_type p)
    : Selection_table_base(x, y, w, h, 3, row_select), erst(&ERST_layout::get())
{
  logging::Log_trace() << "ERST_account_selection_table_base " << __FILE__ << ":" << __LINE__;
  set_list_grid(true);
  auto const& width = look_and_feel.field_width;
  set_column_data(number_column, u8"", u8"konto", FL_ALIGN_RIGHT, width.account, nullptr, 0);
  // Only the names take the spare width.
  set_column_data(tag_column, u8"", u8"type", FL_ALIGN_LEFT, std::abs(width.account_type), nullptr, 0);
  set_column_data(name_column, u8"", u8"navn", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_auto_fit_column(name_column);
  // Last, since populate sizes columns that must already be set up.
  populate(p.start);
}

void ERST_account_selection_table_base::populate(ERST_number start)
{
  logging::Log_trace() << "ERST_account_selection_table_base::populate " << __FILE__ << ":" << __LINE__;
  clear_table_rows();
  auto const& lines = erst->cget_account_descriptions();
  reserve_rows(static_cast<long>(lines.size()));
  long target = -1;
  std::set<std::u8string> tags;
  for (auto const& [number, line] : lines) {
    if (target < 0 && start.is_valid() && number >= start) target = rows();
    append_row(std::vector<Plain_text_cell>{{number.to_u8string()}, {line.get_account_tag()}, {line.get_account_name()}});
    tags.insert(line.get_account_tag());
  }
  // The appended rows must reach FLTK before the cursor moves below, which scroll to a cell.
  show_appended_rows();
  // The numbers and the tags whole and no wider, where the names share the
  // rest: the largest number is the widest, and the tags are a few words.
  if (!lines.empty()) size_column_to(number_column, {lines.rbegin()->first.to_u8string()});
  size_column_to(tag_column, std::vector<std::u8string>(tags.begin(), tags.end()));
  cursor_home();
  if (target >= 0) cursor_to(target, 0);
  // Sets current for the opening row, so a result is available before the user moves the cursor.
  take_row(get_cursor_position().row);
}

bool ERST_account_selection_table_base::is_heading_row(long row) const
{
  return !get_canonical(row, tag_column, true).empty();
}

void ERST_account_selection_table_base::take_row(long row)
{
  // The range check comes first because an empty table has no cell to read.
  current = row >= 0 && row < rows() && !is_heading_row(row) ? ERST_number(get_canonical(row, number_column, true))
                                                             : ERST_number();
}

void ERST_account_selection_table_base::resulting_cursor_position(long row, long) { take_row(row); }

void ERST_account_selection_table_base::draw_non_edit_cell(long row, long column, int x, int y, int w, int h)
{
  try {
    draw_selection_cell(row, column, x, y, w, h, !is_heading_row(row), get_display_data(row, column, false).friendly);
  } catch (std::exception const& e) {
    // Exceptions are caught here so that none unwinds through FLTK's drawing code.
    internal_error("ERST_account_selection_table_base::draw_non_edit_cell", e.what());
  }
}

bool ERST_account_selection_table::has_result() const { return current.is_valid(); }

ERST_number ERST_account_selection_table::get_result() const { return current; }

ERST_number Select_erst_account(std::u8string const& title, ERST_number start)
{
  // Starts out invalid, which is what the caller gets when nothing is picked.
  ERST_number result;
  run_dialogue<Selection_window<ERST_account_selection_table>>(title, ERST_account_selection_table::parameter_type{start},
                                                               result);
  return result;
}

}  // namespace quorix
