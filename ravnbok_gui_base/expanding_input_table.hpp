// The one grid widget of the program: an FLTK table that is at once the
// cell model and a printable report. Its style decides whether cells can be
// typed into, whether rows grow as the user types past the last one, and
// whether the cursor covers cells or whole rows. A column's input field is
// moved over the cell being edited and interprets what was typed. Only the
// cells in view are drawn; every grid of the program derives from it and
// specialises it through the hooks below.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <FL/Fl_Table.H>

#include "ravnbok_gui_base/column_sharing.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/popup_menu.hpp"
#include "ravnbok_gui_base/printable_table_base.hpp"
#include "ravnbok_gui_base/rc_pair.hpp"
#include "ravnbok_gui_base/table_selection.hpp"

namespace quorix {

class generic_input_field;

// Remembers FLTK's drawing colour, draws in another and puts the first back
// when it goes.
class Use_colour {
public:
  explicit Use_colour(Colour colour);
  explicit Use_colour(unsigned fltk_colour);
  ~Use_colour();
  Use_colour(Use_colour const&) = delete;
  Use_colour& operator=(Use_colour const&) = delete;

private:
  unsigned remembered;
};

class Expanding_input_table : public Fl_Table, public Printable_table_base {
public:
  enum Style : int { expanding_input = 0, fixed_input = 1, display_only = 2, row_select = 3, multi_row_select = 4 };

  struct Position {
    int x = 0;
    int y = 0;
  };

  struct position_and_size {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(position_and_size const&, position_and_size const&) = default;
  };

  using Selection = Table_selection;

  // Drawing is clipped to the rectangle while it lives.
  class Clip_region {
  public:
    Clip_region(int x, int y, int w, int h);
    ~Clip_region();
    Clip_region(Clip_region const&) = delete;
    Clip_region& operator=(Clip_region const&) = delete;
  };

  // Starts without rows; row and column headers, column resizing and the
  // minimum column width are the derived table's to set.
  Expanding_input_table(int x, int y, int w, int h, long columns, Style style);
  ~Expanding_input_table() override;

  int handle(int event) override;
  // Fits the auto-fit columns to the new width.
  void resize(int x, int y, int w, int h) override;
  // FLTK's clear, which asks for zero columns: the columns are fixed, so
  // this ends the program as cols(int) does.
  void clear() override;
  void cols(int n) override;

  // The table's own hooks, in this order.

  // The stored cell, or the live text of the cell being edited unless
  // stored_only.
  Table_display_element get_display_data(long row, long column, bool stored_only) const override;
  void damage_cell(long row, long column) override;
  // Also sets the column's width on screen and makes its editor a hidden
  // child; a negative width makes it an auto-fit column.
  void set_column_data(long column, std::u8string const& heading_top, std::u8string const& heading_bottom,
                       unsigned alignment, int width, generic_input_field* editor, int editor_width) override;
  // Empties the selected cells when every selected column can be edited.
  virtual bool clear_selection();
  // The readable files dropped on a table that accepts drops.
  virtual void file_drop(std::vector<std::filesystem::path>&& files);
  // The cell's canonical text was changed by an edit.
  virtual void cell_was_edited(long row, long column);
  virtual Colour_set determine_cell_colour(long row, long column, bool is_cursor, bool is_selected,
                                           Table_display_element const& element);
  virtual void draw_non_edit_cell(long row, long column, int x, int y, int w, int h);
  virtual void draw_column_header(long column, int x, int y, int w, int h);
  virtual void draw_row_header(long row, int x, int y, int w, int h);
  virtual void startpage();
  virtual void endpage();
  // The text to store when an edit of the cell ends.
  virtual std::u8string post_edit_fixup(rc_pair cell, std::u8string const& old_canonical,
                                        std::u8string const& new_text);
  virtual Popup_menu build_context_menu(rc_pair position, Selection selection);
  // Typed text; returns whether it was used.
  virtual int handle_text_event(std::u8string const& text);
  virtual int handle_keyboard_event();
  // Told once per event in which the cells or the row count changed.
  virtual void updated();
  // Told after every event the table used, with the cursor's cell.
  virtual void resulting_cursor_position(long row, long column);
  // Cmd+P; false lets the key go on to the window's print command.
  virtual bool local_print_handler();

  // The data cells every table of the process has drawn: what the
  // benchmarks that draw count.
  static long cells_drawn() { return drawn_cells; }

  // Style and queries.

  // A value outside the five styles ends the program.
  void set_style(Style s);
  Style get_style() const { return style; }
  // FLTK 1.3 has no Tab navigation between cells: the table moves by cell
  // itself when this is on. The style sets it; a derived table may change it.
  void tab_cell_nav(int on) { tab_navigation = on != 0; }
  int tab_cell_nav() const { return tab_navigation ? 1 : 0; }
  long rows() const { return Printable_table_base::rows(); }
  long cols() const { return columns(); }
  bool is_read_only() const { return !expandable && !editable; }
  bool is_expandable() const { return expandable; }
  bool is_editable() const { return editable; }
  bool has_auto_append() const { return auto_append; }
  bool using_row_selection() const { return row_selection; }
  bool using_multi_row_selection() const { return multi_row_selection; }
  using Fl_Table::row_height;
  int row_height() const { return look_and_feel.row_height; }

  // Rows.

  void rows(long n);
  // After a fill through the model's append_row: FLTK learns the row count
  // and the table is drawn once.
  void show_appended_rows();
  // A read-only list's rows, shown from its model: only the cells drawn,
  // printed or copied are formatted. The table is drawn once.
  void show_rows(std::unique_ptr<Table_row_source const> rows_to_show);
  // The same, each column first sized to the texts that bound it (as
  // size_column_to); a column without texts goes back to the width it was
  // described with. A stretching column's long list is measured only as far
  // as the column can be wide, or as its need can change the columns'
  // widths, and again when the table changes so that more may.
  void show_rows(std::unique_ptr<Table_row_source const> rows_to_show, Widest_texts const& widest);
  void add_row() { add_rows(1); }
  void add_rows(long count);
  // Surplus texts are ignored, missing ones leave cells empty.
  void add_row(std::vector<std::u8string> const& texts);
  // An empty row above the cursor's row, which the cursor stays on.
  void insert_row();
  // Rows first .. last - 1, cut to the table. An expandable table keeps one
  // empty row.
  void delete_rows(long first, long last);
  void delete_row(long r) { delete_rows(r, r + 1); }
  void delete_all() { delete_rows(0, rows()); }
  void delete_selection_rows();
  // No rows at all, also in an expandable table.
  void clear_table_rows();

  // Columns.

  void double_height_header();
  // The room between a cell's text and its sides, growing with the text:
  // two pixels made a right-aligned date and the left-aligned text beside
  // it read as one line.
  static int cell_text_margin();
  // The width a cell needs to show the text whole, in the cells' font.
  static int cell_width_for(std::u8string const& text);
  // The column stretches: it shares the width the other columns leave with
  // the table's other auto-fit columns.
  void set_auto_fit_column(long column);
  bool is_auto_fit(long column) const { return auto_fit_columns.contains(column); }
  // Sets the column's width on screen, without FLTK adding up the rows'
  // heights again.
  void set_column_width(long column, int pixels);
  // An auto-fit column never narrower than this, so that its texts show
  // whole; the table scrolls sideways instead. A column that does not
  // stretch gets this width.
  void set_least_width(long column, int pixels);
  // The column keeps its own width on screen, as sized to its content once
  // that is known, and leaves the spare width to the auto-fit columns; it
  // is still fitted to the printed line.
  void set_fixed_column(long column);
  // The width the texts, and the column's heading, need in the table's
  // font: the width of a column that does not stretch, what an auto-fit one
  // asks of the width it shares. A view gives the texts that bound a
  // column's content (the longest name of the chart, the largest amount),
  // not every cell.
  void size_column_to(long column, std::vector<std::u8string> const& texts);
  // Every column so, as show_rows does: a column without bounds goes back
  // to the width it was described with.
  void size_columns_to(Widest_texts const& widest);
  // The column's content now also holds the texts: its need grows to them,
  // never shrinks.
  void grow_column_to(long column, std::vector<std::u8string> const& texts);
  // The auto-fit columns share the width the others leave, each never
  // narrower than its heading or its least width. Where every one can have
  // the width its content needs, those that need less than an equal share
  // give the rest to the others; where not, those that need least are whole
  // and the others are cut alike. Only where the least widths do not fit
  // does the table scroll sideways.
  void fit_columns();
  // The width a stretching column's content needs, as far as it was
  // measured; 0 when not known.
  int content_width(long column) const;
  // How wide the table must be for every column to show its content whole,
  // as far as it is known, beside what the table shows besides its columns
  // now (row numbers, a frame, the rows' scroll bar).
  int width_for_whole_content();

  // Cursor and selection.

  Selection get_selected_area() const;
  rc_pair get_cursor_position() const;
  bool is_selected(long r, long c);
  // Out-of-range targets are clamped and logged; the view scrolls only as
  // needed: a row out of view comes to the top, a cell partly in view no
  // further than to show it whole.
  void cursor_to(long r, long c);
  void cursor_to(rc_pair p) { cursor_to(p.row, p.column); }
  void cursor_home();
  void cursor_end();
  void cursor_start_of_line();
  void cursor_start_next_line();
  void cursor_end_previous_line();
  void cursor_up();
  void cursor_advance();
  void set_selection(long anchor_row, long anchor_column, long cursor_row, long cursor_column);
  void select_all();
  void select_to_home();
  void select_to_end();
  void select_full_row(long r);
  // Scrolls only as far as shows the cell whole; where it is larger than
  // the view, its left or top edge comes to the view's.
  void show_cell(long row, long column);

  // Editing.

  bool can_edit(long c) const;
  bool editing() const { return editing_cell.is_cell(); }
  rc_pair get_editing_cell() const { return editing_cell; }
  generic_input_field* get_current_input_field() const { return current_input_field; }
  // An empty text edits the cell's stored content.
  bool start_editing(long r, long c, std::u8string const& text);
  // Returns whether an edit was in progress.
  bool end_editing(bool cancel);

  // Mouse, right-click menu, clipboard and drops.

  void set_double_click_action(std::function<void()> action) { double_click_action = std::move(action); }
  int on_double_click();
  rc_pair mouse_where();
  int context_menu(rc_pair position, bool from_mouse);
  Position get_popup_position() const { return popup_position; }
  std::u8string copy_selection() const;
  // With a first record of the column headings.
  std::u8string copy_all() const;
  void copy_selection_to_clipboard() const;
  void copy_all_to_clipboard() const;
  // Reads the clipboard whole and takes it as a paste event; a clipboard
  // that cannot be read is shown to the user and changes nothing.
  void paste_from_clipboard();
  // A refused paste is shown to the user and changes nothing.
  void paste_event_text();
  // Throws when the text does not fit the selection or does not read; then
  // nothing has changed.
  void paste(std::u8string const& text);
  // The dropped lines (a text/uri-list): the files among them go to
  // file_drop.
  void received_file_drop(std::string const& lines);
  void set_accept_file_drops(bool accept) { accept_file_drops = accept; }

  position_and_size cell_position_and_size(long row, long column);
  position_and_size cell_position_and_size(rc_pair p);
  position_and_size get_editor_position() const { return editor_position; }

protected:
  void draw() override;
  void draw_cell(TableContext context, int row, int column, int x, int y, int w, int h) override;
  // A data cell: its background, its frame box and its text in the
  // column's alignment, 2 pixels inside the cell.
  static void draw_cell_text(int x, int y, int w, int h, Colour_set colours, int frame, std::u8string const& text,
                             unsigned alignment);

  int internal_handle_text_event();

  bool accept_file_drops = false;
  std::function<void()> double_click_action;
  Position popup_position;
  std::function<void()> insert_row_action;
  std::function<void()> delete_rows_action;
  std::function<void()> select_all_action;
  std::function<void()> copy_action;
  std::function<void()> copy_all_action;
  std::function<void()> paste_action;
  Popup_menu_item insert_row_item;
  Popup_menu_item delete_row_item;
  Popup_menu_item delete_rows_item;
  Popup_menu_item select_all_item;
  Popup_menu_item copy_item;
  Popup_menu_item copy_all_item;
  Popup_menu_item paste_item;

private:
  static inline long drawn_cells = 0;

  // What is known of a column's content.
  struct Column_content {
    // The width it needs; 0 when not known.
    int need = 0;
    // Never narrower, when it stretches.
    int least = 0;
    // The content was measured only as far as the column could then be
    // wide: it may need more.
    bool measured_in_part = false;
    // Measuring stopped where no text after could need more than this and
    // any need up to it gave the columns the same widths; 0 when not.
    int settled_below = 0;
    // A long list's texts that bound it, for measuring again.
    std::vector<Longest_texts> longest;
    // The user gave it its width: it keeps that and shares no width.
    bool by_hand = false;
  };
  Column_content& content_of(long column);
  // The column's width as described, its content no longer known.
  void forget_content_width(long column);
  // The auto-fit columns that share the width, in order: all but those the
  // user sized by hand.
  std::vector<long> sharing_order() const;
  bool by_hand(long column) const;
  // A column that does not share the width gets the pixels, unless the
  // user sized it.
  void size_own_width(long column, int pixels);
  // The columns the user resized by dragging a border keep their widths.
  void take_widths_by_hand(std::vector<int> const& before);
  // The least widths and the needs of the sharing columns, in order.
  std::vector<Sharing_column> sharing_columns();
  // The width the auto-fit columns share.
  int width_to_share();
  // Each column's content from its bounds, without fitting the columns.
  void measure_bounds(Widest_texts const& widest);
  // What the texts and the heading need, without fitting the columns.
  void measure_texts(long column, std::vector<std::u8string> const& texts);
  // The width the texts and the heading need, in the table's font.
  int need_of(long column, std::vector<std::u8string> const& texts) const;
  // Measures the column's long list as far as the column can be wide now;
  // true when its need grew.
  bool measure_longest(long column);
  // The width the widest line of the heading needs.
  int heading_width(long column) const;
  void sync_fltk_rows();
  // FLTK adds up the heights of all rows at each change of a column's
  // width or of the number of rows, from the top row whose position it
  // keeps. Told that the rows before end_row come to height, it adds only
  // those after; it finds its top row again as it ends.
  void rows_before_come_to(int end_row, int height);
  // The width a cell needs for a line of the text width, in pixels.
  static int cell_width_for_width(double text_width);
  // Anchor and cursor together; false when the cursor could not move.
  bool move_cursor_by(long rows_down, long columns_right);
  // The view's left and top edges, in pixels of the whole table, kept
  // inside it.
  void scroll_to(double left, double top);
  void row_to_top(long row);
  // Where the editor goes: over its cell, and as far over the cells beside
  // it, inside the view, as its text needs.
  position_and_size editor_rectangle();
  // True when the editor moved.
  bool place_editor();
  void damage_shown_selection();
  void scroll_to_show_end();
  // Ends an edit and puts the cursor on the cell that was edited.
  void commit();
  void show_editor();
  void hide_editor(rc_pair cell);
  int default_key_handling();
  // A key left to FLTK's table.
  int fltk_key();
  int tab_key(bool shift);
  void enter_key();
  void page_key(bool down);
  void widen_to_rows();

  Style style = expanding_input;
  bool expandable = true;
  // Lives from the start of a drawing of the table to its end.
  std::optional<Text_drawing_pass> text_pass;
  bool editable = true;
  bool auto_append = true;
  bool row_selection = false;
  bool multi_row_selection = false;
  bool tab_navigation = true;
  generic_input_field* current_input_field = nullptr;
  rc_pair editing_cell;
  position_and_size editor_position;
  std::set<long> auto_fit_columns;
  std::vector<Column_content> contents;
  bool header_doubled = false;
  bool file_drop_pending = false;
  bool in_update = false;
  // A left click on a cell moved the cursor: its release shows the cell.
  bool show_cursor_on_release = false;
};

// A read-only report table under its own name.
class General_display_table : public Expanding_input_table {
public:
  using Expanding_input_table::Expanding_input_table;
};

}  // namespace quorix
