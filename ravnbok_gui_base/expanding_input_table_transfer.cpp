// The table's right-click menu, its clipboard and the files dropped on it.
#include <algorithm>
#include <climits>
#include <exception>
#include <string_view>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gsl/util>

#include "quorix/logging.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/table_clipboard.hpp"

namespace quorix {
namespace {

// A refused paste is shown to the user and changes nothing.
template <typename Work>
void paste_or_show_refusal(Work const& work)
{
  // Caught here, a refusal ends as a message; let through, it would reach the catch in handle(),
  // which treats every exception as an internal error.
  try {
    work();
  } catch (std::exception const& e) {
    logging::Log_debug() << "paste refused: " << e.what();
    alert(paste_error_title, e);
  }
}

// Yields an empty string when the event carries no text or a length of zero or less, and paste()
// then returns without touching the table.
std::u8string event_text()
{
  char const* const text = Fl::event_text();
  int const length = Fl::event_length();
  if (!text || length <= 0) return {};
  return sanitize::copy_valid_utf8(std::string_view(text, static_cast<std::size_t>(length)), INT_MAX);
}

}  // namespace

// The right-click menu.

int Expanding_input_table::context_menu(rc_pair position, bool from_mouse)
{
  // Returning 0 leaves the mouse release unhandled, so handle() passes it on to Fl_Table.
  if (!position.is_cell() && !position.is_row_header()) return 0;
  // A right-click inside the selection keeps it.
  if (!get_selected_area().contains(position)) {
    if (position.is_cell()) {
      cursor_to(position);
    } else {
      cursor_to(position.row, 0);
      select_full_row(position.row);
    }
  }
  if (from_mouse) {
    popup_position = {Fl::event_x(), Fl::event_y()};
  } else {
    // Opened by key, the menu has no pointer position to use, so it appears at the middle of the
    // cell: with x 100 and width 80, at 140.
    auto const p = cell_position_and_size(position);
    popup_position = {p.x + p.w / 2, p.y + p.h / 2};
  }
  // The selection is read again here because the cursor may just have been moved above.
  build_context_menu(position, get_selected_area()).execute(popup_position.x, popup_position.y);
  // The menu's window may have taken the focus; the keys belong to the table.
  if (visible_r() && !contains(Fl::focus())) take_focus();
  return 1;
}

Popup_menu Expanding_input_table::build_context_menu(rc_pair, Selection selection)
{
  Popup_menu menu;
  // A read-only table gets only the items that leave its data alone.
  if (is_read_only()) {
    if (!row_selection) menu.push_back(select_all_item);
    return menu.push_back(copy_item).push_back(copy_all_item);
  }
  menu.push_back(insert_row_item).push_back(selection.is_in_single_row() ? delete_row_item : delete_rows_item);
  menu.add_divider();
  return menu.push_back(select_all_item).push_back(copy_item).push_back(copy_all_item).push_back(paste_item);
}

// The clipboard.

std::u8string Expanding_input_table::copy_selection() const
{
  auto const s = get_selected_area();
  Text_records records;
  records.reserve(static_cast<std::size_t>(s.rows()));
  for (long r : s.row_range()) {
    auto& record = records.emplace_back();
    for (long c : s.column_range()) record.push_back(get_canonical(r, c, false));
  }
  return tab_separated_text(records);
}

std::u8string Expanding_input_table::copy_all() const
{
  Text_records records;
  // One record more than there are rows, for the headings that come first; copy_selection() writes
  // none.
  records.reserve(static_cast<std::size_t>(rows() + 1));
  auto& headings = records.emplace_back();
  for (long c : all_columns()) headings.push_back(get_column_layout(c).heading_one_line);
  for (long r : all_rows()) {
    auto& record = records.emplace_back();
    for (long c : all_columns()) record.push_back(get_canonical(r, c, false));
  }
  return tab_separated_text(records);
}

void Expanding_input_table::copy_selection_to_clipboard() const { copy_to_clipboard(copy_selection()); }

void Expanding_input_table::copy_all_to_clipboard() const { copy_to_clipboard(copy_all()); }

void Expanding_input_table::paste_from_clipboard()
{
  paste_or_tell(*this, Paste_source::clipboard);
}

void Expanding_input_table::paste_event_text()
{
  paste_or_show_refusal([&] { paste(event_text()); });
}

void Expanding_input_table::paste(std::u8string const& text)
{
  // Empty text must not count as a change, nor clear the selected cells.
  if (text.empty()) return;
  // Everything that can refuse the paste comes before the first change.
  check_pasted_line_count(text);
  auto const records = read_tab_separated_text(text);
  auto const block = quorix::measure(records);
  auto const s = get_selected_area();
  // Adding rows sends the table events of its own (a scrollbar that comes
  // gives up the focus): the table is told of the change once it is whole.
  bool const updating = in_update;
  // While this is set, handle() does not call updated() for nested events. The former value is put
  // back on every way out, exceptions included, so a paste made during an update leaves the flag
  // set.
  in_update = true;
  auto const told_after = gsl::finally([&] { in_update = updating; });
  // A single value fills the whole selection: with 3 rows by 2 columns selected, it is written 6
  // times.
  if (block.is_single_value()) {
    end_editing(false);
    for (long r : s.row_range())
      for (long c : s.column_range()) set_display_data(r, c, records.front().front());
  } else {
    // Placed before the editor is closed and the cursor moved, so that an exception here leaves
    // both as they were.
    auto const place = place_block(block, s, rows(), columns(), auto_append);
    end_editing(false);
    cursor_to(place.top, place.left);
    long const end = place.top + block.height;
    // With 10 rows, a block of height 5 placed at row 8 ends at 13, so 3 rows are added.
    if (auto_append && end > rows()) add_rows(end - rows());
    // rows() is asked anew after any were added; lines of the block beyond the last row are
    // dropped.
    for (long row = place.top; row < std::min(end, rows()); ++row) {
      auto const& record = records[static_cast<std::size_t>(row - place.top)];
      // Records may differ in length; a short one leaves the remaining cells of its row unchanged.
      for (std::size_t j = 0; j < record.size(); ++j)
        set_display_data(row, place.left + static_cast<long>(j), record[j]);
    }
  }
  // Only marks the change: for a paste that came as an event, handle() calls updated() once this
  // has returned and in_update is restored.
  mark_data_changed();
}

// Dropped files.

void Expanding_input_table::received_file_drop(std::string const& lines)
{
  logging::Log_trace() << "received_file_drop";
  std::vector<std::filesystem::path> readable;
  for (auto& path : dropped_files(lines)) {
    logging::Log_trace() << "File drop \"" << path.u8string() << "\"";
    // Opened only as a test, through a temporary that is gone before the path is handed on. A file
    // that fails is logged and skipped, and the others still go through.
    if (!Regular_file(path).is_open()) {
      logging::Log_trace() << "Could not open dropped file";
      continue;
    }
    readable.push_back(std::move(path));
  }
  // Called even when no file could be opened, so file_drop() has to accept an empty list.
  file_drop(std::move(readable));
}

}  // namespace quorix
