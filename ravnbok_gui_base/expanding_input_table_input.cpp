// The table's event handling: keys, typed text and the mouse.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/names.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/recoverable_error.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/table_key_rules.hpp"

namespace quorix {
namespace {

std::string_view event_name(int event)
{
  constexpr auto count = static_cast<int>(sizeof fl_eventnames / sizeof fl_eventnames[0]);
  return 0 <= event && event < count ? fl_eventnames[event] : "FL_UNKNOWN_EVENT";
}

}  // namespace

int Expanding_input_table::handle(int event)
{
  try {
    int result = 0;
    bool double_click = false;
    switch (event) {
    case FL_KEYBOARD:
      result = handle_keyboard_event();
      break;
    case FL_PUSH:
      take_focus();
      // The editor of a long text spans the cells beside its own.
      if (editing() && mouse_where() != editing_cell &&
          !(current_input_field && Fl::event_inside(current_input_field)))
        end_editing(false);
      break;
    case FL_RELEASE: {
      if (std::exchange(show_cursor_on_release, false)) show_cell(select_row, select_col);
      int const button = Fl::event_button();
      if (button == FL_RIGHT_MOUSE || (button == FL_LEFT_MOUSE && Fl::event_state(FL_CTRL)))
        result = context_menu(mouse_where(), true);
      else if (button == FL_LEFT_MOUSE && Fl::event_clicks() > 0 && mouse_where().is_cell())
        double_click = true;
      break;
    }
    case FL_PASTE:
      if (file_drop_pending) {
        logging::Log_debug() << "FL_PASTE file drop";
        file_drop_pending = false;
        // The files come once the drop was taken, past the dispatch: an
        // action begun meanwhile (F10 pressed right after the drop) ends
        // first.
        take_in_when_free(*this, [this, lines = std::string(Fl::event_text() ? Fl::event_text() : "",
                                                             static_cast<std::size_t>(std::max(Fl::event_length(), 0)))] {
          received_file_drop(lines);
        });
      } else if (expandable) {
        paste_event_text();
      }
      result = 1;
      break;
    case FL_DND_ENTER:
      if (accept_file_drops && (!Fl::modal() || (window() && window()->modal()))) result = 1;
      break;
    case FL_DND_DRAG:
      result = accept_file_drops ? 1 : 0;
      break;
    case FL_DND_RELEASE:
      if (accept_file_drops) {
        file_drop_pending = true;
        result = 1;
      }
      break;
    default:
      break;
    }

    if (result == 0) {
      // Events the table takes no interest in but to set the pointer back: a
      // key's release and shortcut, which pass the table again for each group
      // around it, and each X event FLTK does not know. FLTK would find the
      // cell under the pointer for each, and not look at it.
      if (event == FL_NO_EVENT || event == FL_KEYUP || event == FL_SHORTCUT) {
        result = Fl_Group::handle(event);
        bool const a_child_took_it =
            result != 0 && (Fl::event_inside(hscrollbar) != 0 || Fl::event_inside(vscrollbar) != 0 ||
                            (Fl::focus() != this && contains(Fl::focus()) != 0));
        if (!a_child_took_it) change_cursor(FL_CURSOR_DEFAULT);
      } else if (event == FL_KEYBOARD) {
        result = fltk_key();
      } else if (event == FL_DRAG) {
        std::vector<int> widths;
        for (long c : all_columns()) widths.push_back(col_width(static_cast<int>(c)));
        result = Fl_Table::handle(event);
        take_widths_by_hand(widths);
      } else {
        result = Fl_Table::handle(event);
        // The cell clicked is shown whole once the button is let go: a drag
        // goes on from where it began.
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE && mouse_where().is_cell())
          show_cursor_on_release = true;
      }
    }
    // FLTK takes no interest in a right button on a row header, and only the
    // widget that took the press is told of the release that opens the menu.
    if (result == 0 && event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE && mouse_where().is_row_header())
      result = 1;
    if (result != 0 && row_selection) widen_to_rows();
    if (data_changed() && !in_update) {
      in_update = true;
      updated();
      clear_data_changed();
      in_update = false;
    }
    if (double_click && on_double_click() != 0) result = 1;
    if (result != 0 && 0 <= select_row && select_row < rows() && 0 <= select_col && select_col < columns())
      resulting_cursor_position(select_row, select_col);
    return result;
  } catch (std::exception const& e) {
    std::string const where = composer() << "Expanding_input_table::handle(), event was " << event_name(event) << "("
                                         << event << ")";
    internal_error(where, e.what());
  }
}

int Expanding_input_table::fltk_key()
{
  // FLTK moves the cursor for the arrows, Home and End, and scrolls a cell
  // at the view's edge to its left or top: only as far as the cell needs.
  double const left = hscrollbar->Fl_Slider::value();
  double const top = vscrollbar->Fl_Slider::value();
  int const row = select_row;
  int const column = select_col;
  int const result = Fl_Table::handle(FL_KEYBOARD);
  if (select_row != row || select_col != column) {
    scroll_to(left, top);
    show_cell(select_row, select_col);
  }
  return result;
}

void Expanding_input_table::widen_to_rows()
{
  auto const s = get_selected_area();
  if (s.empty()) return;
  if (multi_row_selection)
    set_selection(s.current_row(), 0, s.selected_row(), last_column());
  else
    select_full_row(s.selected_row());
}

int Expanding_input_table::on_double_click()
{
  if (double_click_action) {
    double_click_action();
    return 1;
  }
  auto const cursor = get_cursor_position();
  return start_editing(cursor.row, cursor.column, u8"") ? 1 : 0;
}

rc_pair Expanding_input_table::mouse_where()
{
  int r = 0;
  int c = 0;
  ResizeFlag resize_flag = RESIZE_NONE;
  auto const context = cursor2rowcol(r, c, resize_flag);
  return rc_pair::make(r, c, context);
}

// Keys.

void Expanding_input_table::commit()
{
  auto const cell = editing_cell;
  if (end_editing(false)) cursor_to(cell);
}

int Expanding_input_table::default_key_handling()
{
  if (Fl::event_state(FL_COMMAND)) return 0;
  return internal_handle_text_event();
}

int Expanding_input_table::handle_keyboard_event()
{
  try {
    bool const shift = Fl::event_state(FL_SHIFT) != 0;
    auto const key = classify_table_key(Fl::event_key(), Fl::event_state(), {expandable, editable, tab_navigation});
    switch (key) {
    case Table_key::ignored:
      return 0;
    case Table_key::select_all:
      select_all();
      return 1;
    case Table_key::copy_selection:
      copy_selection_to_clipboard();
      return 1;
    case Table_key::copy_all:
      copy_all_to_clipboard();
      return 1;
    case Table_key::print:
      return local_print_handler() ? 1 : default_key_handling();
    case Table_key::delete_rows:
      delete_selection_rows();
      return 1;
    case Table_key::insert_row:
      insert_row();
      return 1;
    case Table_key::cut:
      copy_selection_to_clipboard();
      clear_selection();
      return 1;
    case Table_key::paste:
      paste_from_clipboard();
      return 1;
    case Table_key::tab:
      commit();
      return tab_key(shift);
    case Table_key::leave_by_tab:
      commit();
      return default_key_handling();
    case Table_key::enter:
      commit();
      enter_key();
      return 1;
    case Table_key::escape:
      return end_editing(true) ? 1 : default_key_handling();
    case Table_key::cursor_home:
      commit();
      cursor_home();
      return 1;
    case Table_key::cursor_end:
      commit();
      cursor_end();
      return 1;
    case Table_key::select_to_home:
      commit();
      select_to_home();
      return 1;
    case Table_key::select_to_end:
      commit();
      select_to_end();
      return 1;
    case Table_key::home_or_end:
      commit();
      return default_key_handling();
    case Table_key::up:
      commit();
      return get_cursor_position().row == 0 ? 1 : default_key_handling();
    case Table_key::down:
      commit();
      return get_cursor_position().row >= last_row() ? 1 : default_key_handling();
    case Table_key::left:
      commit();
      return get_cursor_position().column == 0 ? 1 : default_key_handling();
    case Table_key::right:
      commit();
      return get_cursor_position().column >= last_column() ? 1 : default_key_handling();
    case Table_key::page_up:
      page_key(false);
      return 1;
    case Table_key::page_down:
      page_key(true);
      return 1;
    case Table_key::f2:
      if (editing()) {
        commit();
        return 1;
      } else {
        auto const cursor = get_cursor_position();
        return start_editing(cursor.row, cursor.column, u8"") ? 1 : default_key_handling();
      }
    case Table_key::context_menu:
      return context_menu(get_cursor_position(), false);
    case Table_key::clear_cells:
      return clear_selection() ? 1 : default_key_handling();
    case Table_key::other:
      return default_key_handling();
    }
    return 0;
  } catch (std::exception const& e) {
    internal_error("Expanding_input_table::handle_keyboard_event", e.what());
  }
}

int Expanding_input_table::tab_key(bool shift)
{
  auto const cursor = get_cursor_position();
  auto const answer = tab_move(cursor.row, cursor.column, rows(), columns(), shift, auto_append, row_selection);
  switch (answer.move) {
  case Tab_move::append_row:
    add_row();
    cursor_advance();
    return 1;
  case Tab_move::home:
    cursor_home();
    return 1;
  case Tab_move::start_of_next_row:
    cursor_start_next_line();
    return 1;
  case Tab_move::end_of_previous_row:
    cursor_end_previous_line();
    return 1;
  case Tab_move::start_of_row:
    cursor_to(answer.row, 0);
    return 1;
  case Tab_move::next_cell:
  case Tab_move::previous_cell:
    // Where the cursor cannot move, the focus moves on from the table.
    return move_cursor_by(0, answer.move == Tab_move::next_cell ? 1 : -1) ? 1 : 0;
  }
  return 0;
}

void Expanding_input_table::enter_key()
{
  auto const cursor = get_cursor_position();
  if (cursor.row < last_row() || cursor.column < last_column()) {
    cursor_advance();
  } else if (auto_append) {
    add_row();
    cursor_advance();
  } else {
    cursor_home();
  }
}

void Expanding_input_table::page_key(bool down)
{
  auto const cursor = get_cursor_position();
  cursor_to(page_target(cursor.row, toprow, botrow, down), cursor.column);
  row_to_top(get_cursor_position().row);
}

// Typed text.

int Expanding_input_table::internal_handle_text_event()
{
  char const* const text = Fl::event_text();
  int const length = Fl::event_length();
  if (!text || length <= 0) return 0;
  auto const typed = sanitize::copy_valid_utf8(std::string_view(text, static_cast<std::size_t>(length)), INT_MAX);
  // Function keys on some platforms; a key here means text.
  if (utf_convert::is_in_private_use_area(typed)) return 0;
  try {
    return handle_text_event(typed);
  } catch (std::exception const& e) {
    recoverable_error("Expanding_input_table::handle_text_event", e.what());
    return 0;
  }
}

int Expanding_input_table::handle_text_event(std::u8string const& text)
{
  if (text.empty()) return 0;
  char8_t const first = text.front();
  // X reports the Delete key as the character DEL, which is no text to type.
  bool const typed = (first >= 32 && first != 127) || first == 13 || first == 8;
  if (!typed) return 0;
  auto const cursor = get_cursor_position();
  return start_editing(cursor.row, cursor.column, first < 32 ? std::u8string() : text) ? 1 : 0;
}

}  // namespace quorix
