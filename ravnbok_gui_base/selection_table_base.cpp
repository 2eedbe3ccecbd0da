/*
 * Gives list tables their type-ahead, cursor placement and cell drawing. A typed letter is reduced
 * to its first code point in lower case and compared with each row's text in the type-ahead
 * column, reduced the same way. The first match goes to focus_on_row, and input that finds none
 * falls through to Expanding_input_table. Derived tables choose the column, set up the grid and
 * draw through the helpers here.
 */
#include "ravnbok_gui_base/selection_table_base.hpp"


#include "quorix/danish_locale.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

// Works on code points, not bytes, since a Danish letter takes two bytes in UTF-8: "Æble" gives
// "æ", and an empty text gives an empty one.
std::u8string first_letter_lowered(std::u8string const& text)
{
  auto const code_points = utf_convert::utf8_to_utf32(text);
  if (code_points.empty()) return {};
  return danish_locale::to_lower(utf_convert::utf32_to_utf8(code_points.front()));
}

}  // namespace

bool begins_with_typed_letter(std::u8string const& text, std::u8string const& typed)
{
  // An empty typed text matches nothing, not even an empty text.
  auto const key = first_letter_lowered(typed);
  return !key.empty() && first_letter_lowered(text) == key;
}

Selection_table_base::Selection_table_base(int x, int y, int w, int h, int columns,
                                           Expanding_input_table::Style style)
    : Expanding_input_table(x, y, w, h, columns, style)
{
}

void Selection_table_base::focus_on_row(long row)
{
  // With three rows, 0 to 2 are accepted; -1 and 3 leave cursor and focus as they were.
  if (row < 0 || row >= rows()) return;
  cursor_home();
  cursor_to(row, 0);
  take_focus();
  fit_columns();
}

int Selection_table_base::handle_text_event(std::u8string const& text)
{
  // The column test keeps type-ahead off at -1. Space (32) and control characters are not letters
  // here, while the first byte of "æ", 195, passes.
  bool const letter = letter_select_column >= 0 && letter_select_column < columns() && !text.empty() &&
                      static_cast<unsigned char>(text.front()) > 32;
  if (letter) {
    auto const key = first_letter_lowered(text);
    // Always from the top: the same letter twice stays on the first row.
    for (long r : all_rows()) {
      auto const cell = get_canonical(r, letter_select_column, true);
      if (!cell.empty() && first_letter_lowered(cell) == key) {
        focus_on_row(r);
        return 1;
      }
    }
  }
  return Expanding_input_table::handle_text_event(text);
}

// A table that can be without a pick overrides this, as the selection window asks it before it
// reads the result.
bool Selection_table_base::has_result() const { return true; }

void Selection_table_base::set_list_grid(bool column_headings)
{
  row_header(0);
  col_header(column_headings ? 1 : 0);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
}

void Selection_table_base::draw_selection_cell(long row, long column, int x, int y, int w, int h, bool selectable,
                                               std::u8string const& text)
{
  bool const selected = is_selected(row, column);
  auto const cursor = get_cursor_position();
  // With row selection the whole row is drawn as the cursor: a cursor at row 4, column 0 also
  // marks the cell at row 4, column 3.
  bool const is_cursor = row == cursor.row && (using_row_selection() || column == cursor.column);
  auto const& colours = look_and_feel.colours;
  // The cursor wins over the selection, so a selected cell under the cursor gets the cursor
  // colours. Selection alone changes the colours but not the frame.
  auto const& pair = selectable ? (is_cursor ? colours.cursor : selected ? colours.selected : colours.normal)
                                : (is_cursor  ? colours.inactive_cursor
                                   : selected ? colours.inactive_selected
                                              : colours.inactive);
  auto const& boxes = look_and_feel.box_style;
  int const frame = !is_cursor ? boxes.cell_frame : selectable ? boxes.row_cursor_frame : boxes.inactive_row_cursor_frame;
  draw_cell_text(x, y, w, h, pair, frame, text, get_column_layout(column).alignment);
}

}  // namespace quorix
