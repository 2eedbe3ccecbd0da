#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/internal/to_int.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

static_assert(int{rc_pair::context_row_header} == int{Fl_Table::CONTEXT_ROW_HEADER});
static_assert(int{rc_pair::context_column_header} == int{Fl_Table::CONTEXT_COL_HEADER});
static_assert(int{rc_pair::context_cell} == int{Fl_Table::CONTEXT_CELL});

// Relative moves far enough to reach any edge; FLTK clamps them.
constexpr int far = 99999;

struct Style_flags {
  bool expandable;
  bool editable;
  bool auto_append;
  bool row_selection;
  bool multi_row_selection;
  bool tab_navigation;
};

constexpr Style_flags style_flags[] = {
    {true, true, true, false, false, true},       // expanding_input
    {false, true, false, false, false, true},     // fixed_input
    {false, false, false, false, false, false},   // display_only
    {false, false, false, true, false, false},    // row_select
    {false, false, false, true, true, false},     // multi_row_select
};

Popup_menu_item menu_item(char8_t const* label, int key, std::function<void()>* action)
{
  return Popup_menu_item(as_charptr(label), command_key(key), action);
}

using internal::to_int;

// A line's fl_width, from the glyphs a drawing pass keeps when it keeps the
// line.
double line_width(std::string_view line)
{
  double const kept = kept_text_width(line);
  return kept >= 0 ? kept : fl_width(line.data(), static_cast<int>(line.size()));
}

}  // namespace

Use_colour::Use_colour(Colour colour) : Use_colour(static_cast<unsigned>(colour)) {}

Use_colour::Use_colour(unsigned fltk_colour) : remembered(fl_color()) { fl_color(fltk_colour); }

Use_colour::~Use_colour() { fl_color(remembered); }

Expanding_input_table::Clip_region::Clip_region(int x, int y, int w, int h) { fl_push_clip(x, y, w, h); }

Expanding_input_table::Clip_region::~Clip_region() { fl_pop_clip(); }

Expanding_input_table::Expanding_input_table(int x, int y, int w, int h, long columns, Style style_)
    : Fl_Table(x, y, w, h),
      Printable_table_base(columns),
      insert_row_action([this] { insert_row(); }),
      delete_rows_action([this] { delete_selection_rows(); }),
      select_all_action([this] { select_all(); }),
      copy_action([this] { copy_selection_to_clipboard(); }),
      copy_all_action([this] { copy_all_to_clipboard(); }),
      paste_action([this] { paste_from_clipboard(); }),
      insert_row_item(menu_item(u8"Indsæt linje", 'i', &insert_row_action)),
      delete_row_item(menu_item(u8"Fjern linje", 'f', &delete_rows_action)),
      delete_rows_item(menu_item(u8"Fjern linjer", 'f', &delete_rows_action)),
      select_all_item(menu_item(u8"Vælg alt", 'a', &select_all_action)),
      copy_item(menu_item(u8"Kopiér", 'c', &copy_action)),
      copy_all_item(menu_item(u8"Kopiér alt", 'k', &copy_all_action)),
      paste_item(menu_item(u8"Sæt ind", 'v', &paste_action))
{
  set_style(style_);
  col_header_height(look_and_feel.row_height);
  Fl_Table::cols(to_int(columns));
  if (!expandable) {
    insert_row_item.disable();
    delete_row_item.disable();
    delete_rows_item.disable();
    paste_item.disable();
  }
  // Keys must stay with the table and its editors: FLTK's navigation would
  // otherwise move the focus onto a scroll bar.
  vscrollbar->clear_visible_focus();
  hscrollbar->clear_visible_focus();
  table->scrollbar.clear_visible_focus();
  table->hscrollbar.clear_visible_focus();
  end();
}

Expanding_input_table::~Expanding_input_table() = default;

void Expanding_input_table::set_style(Style s)
{
  if (s < expanding_input || s > multi_row_select) internal_error("Ukendt Style i Expanding_input_table");
  style = s;
  auto const& flags = style_flags[s];
  expandable = flags.expandable;
  editable = flags.editable;
  auto_append = flags.auto_append;
  row_selection = flags.row_selection;
  multi_row_selection = flags.multi_row_selection;
  tab_navigation = flags.tab_navigation;
}

void Expanding_input_table::clear() { Fl_Table::clear(); }

void Expanding_input_table::cols(int) { oops::precondition(false, "cols", "false"); }

void Expanding_input_table::resize(int x, int y, int w, int h)
{
  Fl_Table::resize(x, y, w, h);
  fit_columns();
}

// Rows.

void Expanding_input_table::sync_fltk_rows()
{
  int const old_width = tiw;
  int const count = to_int(rows());
  // FLTK gives new rows the height of the last one, and 25 pixels when
  // there is none.
  if (count > 0 && Fl_Table::rows() == 0) {
    Fl_Table::rows(1);
    Fl_Table::row_height(0, row_height());
  }
  // FLTK gives the new rows the last one's height.
  int const before = Fl_Table::rows();
  if (count > before && before > 0)
    rows_before_come_to(count, table_h + (count - before) * Fl_Table::row_height(before - 1));
  Fl_Table::rows(count);
  if (tiw != old_width) fit_columns();
}

void Expanding_input_table::rows_before_come_to(int end_row, int height)
{
  toprow = end_row;
  toprow_scrollpos = height;
}

void Expanding_input_table::rows(long n)
{
  // An edit of a row that goes away is dropped; any other is kept.
  if (editing() && editing_cell.row >= n) end_editing(true);
  Printable_table_base::rows(n);
  sync_fltk_rows();
}

void Expanding_input_table::show_appended_rows()
{
  sync_fltk_rows();
  redraw();
}

void Expanding_input_table::show_rows(std::unique_ptr<Table_row_source const> rows_to_show)
{
  if (editing()) end_editing(true);
  Printable_table_base::show_rows(std::move(rows_to_show));
  sync_fltk_rows();
  redraw();
}

void Expanding_input_table::show_rows(std::unique_ptr<Table_row_source const> rows_to_show, Widest_texts const& widest)
{
  // Before the rows come: FLTK adds up the rows' heights at each change of a
  // column's width.
  measure_bounds(widest);
  show_rows(std::move(rows_to_show));
  fit_columns();
}

void Expanding_input_table::add_rows(long count)
{
  long const first = rows();
  // At once: FLTK copies its list of row heights for each change of the
  // count.
  rows(first + count);
  for (long r = first; r < rows(); ++r) Fl_Table::row_height(to_int(r), row_height());
}

void Expanding_input_table::add_row(std::vector<std::u8string> const& texts)
{
  add_row();
  long const count = std::min(static_cast<long>(texts.size()), columns());
  for (long c = 0; c < count; ++c) set_display_data(last_row(), c, texts[static_cast<std::size_t>(c)]);
}

void Expanding_input_table::insert_row()
{
  end_editing(false);
  // There must be a row to insert above.
  if (rows() == 0) add_row();
  cursor_start_of_line();
  long const r = get_cursor_position().row;
  insert_empty_row(r);
  sync_fltk_rows();
  redraw();
  cursor_to(r, 0);
}

void Expanding_input_table::delete_rows(long first, long last)
{
  end_editing(false);
  first = std::max(first, 0L);
  last = std::min(last, rows());
  if (first >= last) return;
  Printable_table_base::delete_rows(first, last);
  sync_fltk_rows();
  redraw();
  if (expandable && rows() == 0) add_row();
  cursor_to(first < rows() ? first : last_row(), 0);
}

void Expanding_input_table::delete_selection_rows()
{
  auto const s = get_selected_area();
  delete_rows(s.row_begin(), s.row_end());
}

void Expanding_input_table::clear_table_rows()
{
  rows(0);
  cursor_home();
}

// Cursor and selection.

Expanding_input_table::Selection Expanding_input_table::get_selected_area() const
{
  return Selection::spanned(current_row, current_col, select_row, select_col, rows(), columns());
}

rc_pair Expanding_input_table::get_cursor_position() const
{
  auto const s = get_selected_area();
  return {s.selected_row(), s.selected_column(), rc_pair::cell};
}

bool Expanding_input_table::is_selected(long r, long c) { return Fl_Table::is_selected(to_int(r), to_int(c)) != 0; }

void Expanding_input_table::cursor_to(long r, long c)
{
  if (r < 0) {
    logging::Log_error() << "cursor_to: invalid row " << r << ", set row to 0";
    r = 0;
  }
  if (r > rows() - 1) {
    long const last = last_row();
    if (r > 0)
      logging::Log_error() << "cursor_to: invalid row " << r << ", number or rows is " << rows() << ", set row to "
                           << last;
    r = last;
  }
  if (c < 0) {
    logging::Log_error() << "cursor_to: invalid column " << c << ", set to 0";
    c = 0;
  } else if (c > columns() - 1) {
    logging::Log_error() << "cursor_to: invalid column " << c << ", set to " << columns() - 1;
    c = columns() - 1;
  }
  if (row_selection) {
    set_selection(r, 0, r, last_column());
    c = 0;
  } else {
    set_selection(r, c, r, c);
  }
  if (r < toprow || r > botrow) row_to_top(r);
  show_cell(r, c);
}

bool Expanding_input_table::move_cursor_by(long rows_down, long columns_right)
{
  // Not FLTK's move_cursor: it scrolls a cell it reaches at the view's edge
  // to the view's left or top, a page at a time, and leaves a cell half
  // shown when the view is scrolled less than that cell's width.
  if (rows() == 0) return false;
  long const row = std::clamp(std::max(long{select_row}, 0L) + rows_down, 0L, last_row());
  long const column = std::clamp(std::max(long{select_col}, 0L) + columns_right, 0L, last_column());
  bool const moved = row != select_row || column != select_col;
  set_selection(row, column, row, column);
  show_cell(row, column);
  return moved;
}

void Expanding_input_table::cursor_home() { move_cursor_by(-far, -far); }

void Expanding_input_table::cursor_end() { move_cursor_by(far, far); }

void Expanding_input_table::cursor_start_of_line() { move_cursor_by(0, -far); }

void Expanding_input_table::cursor_start_next_line() { move_cursor_by(1, -far); }

void Expanding_input_table::cursor_end_previous_line() { move_cursor_by(-1, far); }

void Expanding_input_table::cursor_up() { move_cursor_by(-1, 0); }

void Expanding_input_table::cursor_advance()
{
  if (get_cursor_position().column >= last_column())
    cursor_start_next_line();
  else
    move_cursor_by(0, 1);
}

void Expanding_input_table::set_selection(long anchor_row, long anchor_column, long cursor_row, long cursor_column)
{
  if (anchor_row == current_row && anchor_column == current_col && cursor_row == select_row &&
      cursor_column == select_col)
    return;
  damage_shown_selection();
  current_row = to_int(anchor_row);
  current_col = to_int(anchor_column);
  select_row = to_int(cursor_row);
  select_col = to_int(cursor_column);
  damage_shown_selection();
}

void Expanding_input_table::damage_shown_selection()
{
  // The cells as drawn, not FLTK's four numbers: a new table has none (-1,
  // which damages nothing) and shows its cursor on the first cell.
  if (rows() == 0) return;
  auto const s = get_selected_area();
  auto const cursor = get_cursor_position();
  long top = cursor.row;
  long bottom = cursor.row;
  long left = row_selection ? 0 : cursor.column;
  long right = row_selection ? last_column() : cursor.column;
  if (!s.empty()) {
    top = std::min(top, s.row_top());
    bottom = std::max(bottom, s.row_bottom());
    left = std::min(left, s.col_left());
    right = std::max(right, s.col_right());
  }
  damage_zone(to_int(top), to_int(left), to_int(bottom), to_int(right), to_int(top), to_int(left));
}

void Expanding_input_table::scroll_to_show_end() { show_cell(last_row(), last_column()); }

void Expanding_input_table::select_all()
{
  set_selection(0, 0, last_row(), last_column());
  scroll_to_show_end();
}

void Expanding_input_table::select_to_home()
{
  set_selection(current_row, current_col, 0, 0);
  show_cell(0, 0);
}

void Expanding_input_table::select_to_end()
{
  set_selection(current_row, current_col, last_row(), last_column());
  scroll_to_show_end();
}

void Expanding_input_table::select_full_row(long r) { set_selection(r, last_column(), r, 0); }

// Editing.

bool Expanding_input_table::can_edit(long c) const
{
  if (is_read_only() || c < 0 || c >= columns()) return false;
  return get_column_layout(c).editor != nullptr;
}

Table_display_element Expanding_input_table::get_display_data(long r, long c, bool stored_only) const
{
  if (!(0 <= r && r < rows() && 0 <= c && c < columns())) {
    logging::Log_fatal() << "Expanding_input_table::get_display_data: r = " << r << ", c = " << c
                         << ", rows = " << rows() << ", colums = " << columns();
    oops::precondition(false, "get_display_data", "false");
  }
  if (!stored_only && current_input_field && editing_cell == rc_pair{r, c})
    return make_display_element(c, current_input_field->get_value());
  return Printable_table_base::get_display_data(r, c, stored_only);
}

bool Expanding_input_table::start_editing(long r, long c, std::u8string const& text)
{
  end_editing(false);
  if (r < 0 || r >= rows() || c < 0 || c >= columns() || !can_edit(c)) return false;
  current_input_field = get_column_layout(c).editor;
  editing_cell = {r, c, rc_pair::cell};
  editor_position = cell_position_and_size(r, c);
  current_input_field->resize(editor_position.x, editor_position.y, editor_position.w, editor_position.h);
  show_editor();
  current_input_field->take_focus();
  current_input_field->set_value(text.empty() ? get_raw(r, c, true) : text);
  // F2 on a cell that cuts its text shows all of it.
  if (place_editor()) current_input_field->redraw();
  return true;
}

bool Expanding_input_table::end_editing(bool cancel)
{
  if (!editing()) return false;
  rc_pair const cell = editing_cell;
  bool edited = false;
  bool const changed_before = data_changed();
  try {
    if (!current_input_field) {
      logging::Log_error() << "Expanding_input_table::end_editing: current_input_field is nullptr!";
    } else {
      bool const had_focus = current_input_field->contains(Fl::focus());
      hide_editor(cell);
      // Hiding the editor drops the focus; keys must go on reaching the table.
      if (had_focus) take_focus();
      if (!cancel) {
        auto const old = get_canonical(cell, true);
        auto const stored = post_edit_fixup(cell, old, current_input_field->get_value());
        set_display_data(cell, stored);
        current_input_field->reset();
        edited = get_canonical(cell, true) != old;
      }
    }
  } catch (std::exception const& e) {
    internal_error("Expanding_input_table::end_editing", e.what());
  }
  editing_cell = {};
  editor_position = {};
  current_input_field = nullptr;
  if (edited) {
    try {
      cell_was_edited(cell.row, cell.column);
    } catch (std::exception const& e) {
      internal_error("Expanding_input_table::end_editing", e.what());
    }
    mark_data_changed();
  } else if (!changed_before) {
    // An edit left or committed as it was tells the owner nothing: the
    // daybook would count its balances again and take itself for changed.
    clear_data_changed();
  }
  return true;
}

void Expanding_input_table::show_editor()
{
  // As FLTK's show() but for its redraw of all the window under a widget
  // without a box and of its label's place: the whole grid at every edit
  // begun. The editor draws all of its cell, and its label is empty.
  current_input_field->set_visible();
  if (!current_input_field->visible_r()) return;
  current_input_field->redraw();
  current_input_field->handle(FL_SHOW);
}

void Expanding_input_table::hide_editor(rc_pair cell)
{
  // FLTK redraws the whole table under a child that is hidden, a grid of
  // many columns at every commit; the editor covered its cell only.
  auto const before = damage();
  current_input_field->hide();
  if ((before & FL_DAMAGE_ALL) != 0) return;
  clear_damage(before);
  if (editor_position == cell_position_and_size(cell))
    damage_cell(cell.row, cell.column);
  else
    damage_zone(to_int(cell.row), leftcol, to_int(cell.row), rightcol);
}

bool Expanding_input_table::clear_selection()
{
  auto const s = get_selected_area();
  for (long c : s.column_range())
    if (!can_edit(c)) return false;
  for (long r : s.row_range())
    for (long c : s.column_range()) Printable_table_base::set_display_data(r, c, Table_display_element());
  return true;
}

std::u8string Expanding_input_table::post_edit_fixup(rc_pair, std::u8string const&, std::u8string const& new_text)
{
  return new_text;
}

void Expanding_input_table::cell_was_edited(long, long) {}

// Hooks without work of their own.

void Expanding_input_table::file_drop(std::vector<std::filesystem::path>&&) {}

void Expanding_input_table::updated() {}

void Expanding_input_table::resulting_cursor_position(long, long) {}

bool Expanding_input_table::local_print_handler() { return false; }

// Drawing.

Expanding_input_table::position_and_size Expanding_input_table::cell_position_and_size(long row, long column)
{
  return cell_position_and_size(rc_pair{row, column, rc_pair::cell});
}

Expanding_input_table::position_and_size Expanding_input_table::cell_position_and_size(rc_pair p)
{
  auto const context = p.kind == rc_pair::row_header      ? CONTEXT_ROW_HEADER
                       : p.kind == rc_pair::column_header ? CONTEXT_COL_HEADER
                                                          : CONTEXT_CELL;
  position_and_size result;
  if (find_cell(context, to_int(p.row), to_int(p.column), result.x, result.y, result.w, result.h) != 0) return {};
  return result;
}

void Expanding_input_table::damage_cell(long row, long column)
{
  // Cells out of view are drawn when they come into view.
  if (row < toprow || row > botrow || column < leftcol || column > rightcol) return;
  int const r = to_int(row);
  int const c = to_int(column);
  damage_zone(r, c, r, c, r, c);
}

void Expanding_input_table::draw_cell(TableContext context, int row, int column, int x, int y, int w, int h)
{
  try {
    switch (context) {
    case CONTEXT_STARTPAGE:
      startpage();
      break;
    case CONTEXT_ENDPAGE:
      endpage();
      break;
    case CONTEXT_ROW_HEADER:
      draw_row_header(row, x, y, w, h);
      break;
    case CONTEXT_COL_HEADER:
      draw_column_header(column, x, y, w, h);
      break;
    case CONTEXT_CELL:
      ++drawn_cells;
      // The cell being edited, and those beside it that a long text's
      // editor spans, are covered by the editor.
      if (0 <= row && row < rows() && 0 <= column && column < columns() &&
          !(editing() && row == editing_cell.row && x < editor_position.x + editor_position.w &&
            editor_position.x < x + w))
        draw_non_edit_cell(row, column, x, y, w, h);
      break;
    case CONTEXT_RC_RESIZE:
      if (editing()) place_editor();
      break;
    default:
      break;
    }
  } catch (std::exception const& e) {
    internal_error("Expanding_input_table::draw_cell", e.what());
  }
}

void Expanding_input_table::draw()
{
  // The editor follows the text typed into it: the table hears of no key
  // the editor takes, but is drawn after each. Where the editor moved, the
  // whole table is drawn, also outside the part the window was asked to
  // draw, which the editor's old place bounds; the window is not told again.
  if (editing() && place_editor()) {
    clear_damage(FL_DAMAGE_ALL);
    fl_push_no_clip();
    Fl_Table::draw();
    fl_pop_clip();
    return;
  }
  Fl_Table::draw();
}

void Expanding_input_table::startpage()
{
  look_and_feel.font_select();
  text_pass.emplace();
}

void Expanding_input_table::endpage() { text_pass.reset(); }

Colour_set Expanding_input_table::determine_cell_colour(long, long, bool is_cursor, bool is_selected,
                                                         Table_display_element const& element)
{
  auto const& colours = look_and_feel.colours;
  if (is_cursor) return colours.cursor;
  if (is_selected) return colours.selected;
  if (element.empty || element.valid) return colours.normal;
  return colours.error;
}

void Expanding_input_table::draw_non_edit_cell(long row, long column, int x, int y, int w, int h)
{
  try {
    bool const selected = is_selected(row, column);
    auto const cursor = get_cursor_position();
    bool const is_cursor = row == cursor.row && (row_selection || column == cursor.column);
    auto const element = get_display_data(row, column, false);
    auto const colours = determine_cell_colour(row, column, is_cursor, selected, element);
    auto const& boxes = look_and_feel.box_style;
    int const frame = is_cursor && !row_selection ? boxes.cursor_frame : boxes.cell_frame;
    draw_cell_text(x, y, w, h, colours, frame, element.friendly, get_column_layout(column).alignment);
  } catch (std::exception const& e) {
    internal_error("Expanding_input_table::draw_non_edit_cell", e.what());
  }
}

void Expanding_input_table::draw_cell_text(int x, int y, int w, int h, Colour_set colours, int frame,
                                           std::u8string const& text, unsigned alignment)
{
  // A framed cell is drawn at once: a kept fill would cover its frame.
  if (frame != FL_FLAT_BOX || !fill_cell(x, y, w, h, static_cast<Fl_Color>(colours.background)))
    fl_draw_box(FL_FLAT_BOX, x, y, w, h, colours.background);
  if (frame != FL_FLAT_BOX) fl_draw_box(static_cast<Fl_Boxtype>(frame), x, y, w, h, colours.background);
  if (text.empty()) return;
  auto const* chars = as_charptr(text.c_str());
  int const margin = cell_text_margin();
  // A text that fits is drawn without a clip: setting one and taking it
  // away again costs the X server more than the text itself.
  std::string_view line(chars, text.size());
  double width = line_width(line);
  // A text too long for its cell ends in a mark that it goes on, after
  // its last whole letter that leaves room for the mark.
  std::string cut;
  if (width > w - 2 * margin) {
    Text_widths width_of;
    std::string_view const mark = as_charptr(u8"…");
    if (auto const kept = width_of.fitting(line, w - 2 * margin - width_of(mark))) {
      cut.assign(line.substr(0, *kept)).append(mark);
      line = cut;
      chars = cut.c_str();
      width = line_width(line);
    }
  }
  bool const fits = width <= w - 2 * margin && fl_height() <= h - 4;
  auto const colour = static_cast<Fl_Color>(colours.foreground);
  auto const align = static_cast<Fl_Align>(alignment);
  if (fits ? draw_text_line(line, width, x + margin, y + 2, w - 2 * margin, h - 4, align, colour)
           : draw_clipped_text_line(line, width, x + margin, y + 2, w - 2 * margin, h - 4, align, colour))
    return;
  std::optional<Clip_region> clip;
  if (!fits) clip.emplace(x + margin, y + 2, w - 2 * margin, h - 4);
  draw_kept_fills();
  fl_color(colour);
  // Without symbols: an "@" in a cell is text.
  fl_draw(chars, x + margin, y + 2, w - 2 * margin, h - 4, align, nullptr, 0);
}

namespace {

// The text goes a line at a time where fl_draw(text, x + 2, y, w - 4, h,
// align) puts each of its lines, clipped to the header only when it does
// not fit: texts without a clip are drawn together.
void draw_header(int box, std::u8string const& text, Fl_Align align, int x, int y, int w, int h)
{
  auto const& colours = look_and_feel.colours.window;
  if (!keeping_texts()) {
    Expanding_input_table::Clip_region const clip(x, y, w, h);
    fl_draw_box(static_cast<Fl_Boxtype>(box), x, y, w, h, colours.background);
    Use_colour const text_colour(colours.foreground);
    fl_draw(as_charptr(text.c_str()), x + 2, y, w - 4, h, align, nullptr, 0);
    return;
  }
  if (box != FL_ENGRAVED_BOX || !draw_engraved_box(x, y, w, h, colours.background))
    fl_draw_box(static_cast<Fl_Boxtype>(box), x, y, w, h, colours.background);
  std::vector<std::string_view> lines;
  std::string_view rest(as_charptr(text.c_str()), text.size());
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  lines.push_back(rest);
  int const height = fl_height();
  int const count = static_cast<int>(lines.size());
  std::vector<double> widths;
  bool fits = count * height <= h - 2;
  for (auto const line : lines) {
    widths.push_back(line_width(line));
    fits = fits && widths.back() <= w - 4;
  }
  std::optional<Expanding_input_table::Clip_region> clip;
  if (!fits) clip.emplace(x, y, w, h);
  auto const colour = static_cast<Fl_Color>(colours.foreground);
  int const top = y + (h - count * height) / 2;
  for (int i = 0; i < count; ++i) {
    auto const line = lines[static_cast<std::size_t>(i)];
    int const line_y = top + i * height;
    if (line.empty() ||
        draw_text_line(line, widths[static_cast<std::size_t>(i)], x + 2, line_y, w - 4, height, align, colour))
      continue;
    draw_kept_fills();
    Use_colour const text_colour(colours.foreground);
    fl_draw(std::string(line).c_str(), x + 2, line_y, w - 4, height, align, nullptr, 0);
  }
}

}  // namespace

void Expanding_input_table::draw_column_header(long column, int x, int y, int w, int h)
{
  draw_header(look_and_feel.box_style.column_header_frame, get_column_layout(column).heading, FL_ALIGN_CENTER, x, y,
              w, h);
}

void Expanding_input_table::draw_row_header(long row, int x, int y, int w, int h)
{
  draw_header(look_and_feel.box_style.row_header_frame, to_u8string(row + 1), FL_ALIGN_LEFT, x, y, w, h);
}

}  // namespace quorix
