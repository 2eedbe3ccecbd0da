// The model half of every grid: a rectangle of interpreted cells, one
// column layout per column and the lines printed above the table. It owns
// no widget; the table widget derives from it and from Fl_Table, and the
// model prints itself as plain text. A text put into a cell is interpreted
// by its column's field at once, and all its forms are stored. A read-only
// list may instead show the rows of a row source: its cells are then made
// from the model's rows whenever they are drawn, printed or copied, and
// nothing is stored per cell.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorix/large_allocator.hpp"
#include "ravnbok_gui_base/column_layout.hpp"
#include "ravnbok_gui_base/index_range.hpp"
#include "ravnbok_gui_base/internal/stored_cell.hpp"
#include "ravnbok_gui_base/rc_pair.hpp"
#include "ravnbok_gui_base/table_display_element.hpp"
#include "ravnbok_gui_base/table_row_source.hpp"

namespace quorix {

class Text_printer;

// A cell as the report builders hand it over: a text and whether it is to
// be shown as valid.
template <typename C>
concept Plain_cell = requires(C const& cell) {
  { cell.text } -> std::convertible_to<std::u8string const&>;
  { cell.valid } -> std::convertible_to<bool>;
};

class Printable_table_base {
public:
  // The pixel width on screen of a column n characters wide.
  using Column_width_measure = std::function<int(int characters)>;

  // Without a measure, columns are measured in the look and feel's font.
  explicit Printable_table_base(long columns, Column_width_measure measure = {});
  Printable_table_base(Printable_table_base const&) = delete;
  Printable_table_base& operator=(Printable_table_base const&) = delete;
  Printable_table_base(Printable_table_base&&) = default;
  Printable_table_base& operator=(Printable_table_base&&) = default;
  virtual ~Printable_table_base();

  // The stored cell; the table widget shows the live text of the cell being
  // edited unless stored_only.
  virtual Table_display_element get_display_data(long row, long column, bool stored_only) const;
  // Formats the table onto the printer.
  virtual void print(Text_printer& printer, std::u8string const& closing_text) const;
  // Asks the user where to print, then prints; errors are shown, not thrown.
  virtual void print(std::u8string const& closing_text) const;
  virtual void print() const;
  virtual void set_display_data(long row, long column, Table_display_element const& element);
  // An editor_width of 0 means as wide as the column.
  virtual void set_column_data(long column, std::u8string const& heading_top, std::u8string const& heading_bottom,
                               unsigned alignment, int width, generic_input_field* editor, int editor_width);
  // A cell must be redrawn.
  virtual void damage_cell(long row, long column);

  long rows() const { return number_rows; }
  long columns() const { return number_columns; }
  // 0 for a table without rows, as for one with a single row.
  long last_row() const { return number_rows > 0 ? number_rows - 1 : 0; }
  long last_column() const { return number_columns > 0 ? number_columns - 1 : 0; }
  // New cells are empty; cells of cut rows are dropped. A table that showed
  // a row source goes back to stored cells.
  void rows(long n);
  // Every row from now on is the source's, formatted when a cell is asked
  // for; the stored cells go. Its cells cannot be set.
  void show_rows(std::unique_ptr<Table_row_source const> rows_to_show);
  Table_row_source const* row_source() const { return source.get(); }

  misc::Index_range all_rows() const { return {0, number_rows}; }
  misc::Index_range all_columns() const { return {0, number_columns}; }
  misc::Index_range rows_above(long r) const { return {0, r}; }
  misc::Index_range rows_below(long r) const;

  Column_layout const& get_column_layout(long c) const;
  // Throws std::out_of_range for a column that does not exist.
  unsigned get_column_alignment(long c) const;
  void add_print_heading(std::u8string const& line);
  void clear_print_headings();
  std::vector<std::u8string> const& get_print_headings() const { return print_headings; }

  std::u8string get_raw(long r, long c, bool stored_only) const;
  std::u8string get_canonical(long r, long c, bool stored_only) const;
  std::u8string get_canonical(rc_pair position, bool stored_only) const;
  // The stored cell's friendly text, not copied: it holds until the cell or
  // the rows change. Not for a table that shows a row source.
  std::u8string_view friendly_text(long r, long c) const;

  void set_display_data(long r, long c, std::u8string const& text);
  void set_display_data(rc_pair position, std::u8string const& text);
  // The column's field interprets the text, but the validity is the given one.
  void set_display_data(long r, long c, std::u8string const& text, bool valid);
  void clear_cell(long r, long c);

  Table_display_element make_display_element(long column, std::u8string const& text) const;
  Table_display_element make_display_element(long column, std::u8string const& text, bool valid) const;

  // Rows first .. last - 1, the range cut to the table.
  void delete_rows(long first, long last) noexcept;
  // An empty row before row r (r == rows() appends); later rows move down.
  void insert_empty_row(long r);

  // A row is blank when every cell's raw form is empty.
  bool row_is_blank(long r) const;
  bool all_rows_above_are_blank(long r) const;
  bool all_rows_above_are_nonblank(long r) const;
  bool all_rows_below_are_blank(long r) const;
  bool all_rows_below_are_nonblank(long r) const;
  bool sheet_is_blank() const;

  // Appends a row of plain cells in one step, for long lists: no cell is
  // redrawn one by one, so the widget redraws once after its fill. Missing
  // cells stay empty, surplus ones are ignored.
  template <typename Row>
  void append_row(Row const& cells)
    requires Plain_cell<typename Row::value_type>;
  void reserve_rows(long n);

  // Set whenever cell data or the row count changes.
  bool data_changed() const { return changed; }
  void clear_data_changed() { changed = false; }
  void mark_data_changed() { changed = true; }

private:
  void append_cell(long column, std::u8string const& text, bool valid);
  // The source's cell, its row formatted once for all its columns.
  Plain_text_cell const& formatted_cell(long r, long c) const;
  void drop_row_source();
  // Ends the program when a row source shows the rows.
  void refuse_row_source(char const* operation) const;
  // The cell, read by its column's field first if it waits unread.
  internal::Stored_cell const& read_cell(std::size_t index, long column) const;
  void read_column(long column);
  bool rows_are(misc::Index_range range, bool blank) const;
  std::size_t cell_index(long r, long c) const;

  bool changed = false;
  long number_rows = 0;
  long number_columns;
  std::vector<Column_layout> column_layouts;
  // Mutable: a cell of a long fill is read when first asked for.
  mutable std::vector<internal::Stored_cell, Large_allocator<internal::Stored_cell>> cells;
  std::vector<std::u8string> print_headings;
  Column_width_measure measure;
  std::unique_ptr<Table_row_source const> source;
  // The last row the source formatted: drawing, printing and copying ask
  // for a row's cells one after the other.
  mutable long formatted_row = -1;
  mutable std::vector<Plain_text_cell> formatted;
};

template <typename Row>
void Printable_table_base::append_row(Row const& cells_of_row)
  requires Plain_cell<typename Row::value_type>
{
  refuse_row_source("append_row");
  long column = 0;
  for (auto const& cell : cells_of_row) {
    if (column == number_columns) break;
    append_cell(column++, cell.text, cell.valid);
  }
  for (; column < number_columns; ++column) cells.emplace_back();
  ++number_rows;
  changed = true;
}

}  // namespace quorix
