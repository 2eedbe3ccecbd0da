/*
 * Keeps a table's cells, reads them through the columns' fields and prints them as plain text.
 * Stored cells lie row after row in one vector; while a row source is set that vector is empty,
 * and one row at a time is formatted into a buffer. get_display_data chooses between the two, and
 * printing, the raw and canonical getters and the blank tests go through it. A column's layout
 * decides how append_cell stores a text, so it is to be set before the filling.
 */
#include "ravnbok_gui_base/printable_table_base.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <gsl/narrow>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/page_formatter.hpp"
#include "ravnbok_gui_base/table_printing.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {
namespace {

int measure_in_look_and_feel(int characters) { return look_and_feel.number_chars_to_pixel_width(characters); }

// Returns "" the first time, the separator every later time.
class all_but_first {
public:
  // Keeps the view, not a copy, so the separator must outlive this object. With "|" three calls
  // return "", "|" and "|".
  explicit all_but_first(std::u8string_view separator) : separator(separator) {}
  std::u8string_view operator()()
  {
    if (!first) return separator;
    first = false;
    return {};
  }

private:
  std::u8string_view separator;
  bool first = true;
};

// For a column without a field: the text serves unchanged as raw, canonical and friendly form,
// whatever its validity.
Table_display_element uninterpreted(std::u8string const& text, bool valid)
{
  return {valid, text.empty(), text, text, text};
}

}  // namespace

// gsl::narrow throws on a negative column count instead of making a huge vector size of it. An
// empty measure is replaced here, so set_column_data can call it unchecked.
Printable_table_base::Printable_table_base(long columns, Column_width_measure measure_)
    : number_columns(columns),
      column_layouts(gsl::narrow<std::size_t>(columns)),
      measure(measure_ ? std::move(measure_) : Column_width_measure(measure_in_look_and_feel))
{
}

Printable_table_base::~Printable_table_base() = default;

// The resize adds or cuts cells at the end, where the last rows lie, so kept rows stay in place.
// After a row source, rows(10) with 6 columns gives 60 empty cells.
void Printable_table_base::rows(long n)
{
  drop_row_source();
  number_rows = n;
  cells.resize(gsl::narrow<std::size_t>(n * number_columns));
  changed = true;
}

void Printable_table_base::show_rows(std::unique_ptr<Table_row_source const> rows_to_show)
{
  oops::precondition(rows_to_show != nullptr, "show_rows", "rows_to_show != nullptr");
  // Given back, not kept: a list of a book's worth of rows shows no cell.
  decltype(cells)().swap(cells);
  source = std::move(rows_to_show);
  // Without this, a row formatted by the previous source would be returned as the same row of the
  // new one.
  formatted_row = -1;
  number_rows = source->size();
  changed = true;
}

void Printable_table_base::drop_row_source()
{
  source.reset();
  formatted_row = -1;
}

void Printable_table_base::refuse_row_source(char const* operation) const
{
  if (source) internal_error(std::string("Printable_table_base::") + operation + ": the rows are the row source's");
}

// Keeps one formatted row: asking for columns 0 to 5 of row 7 calls the source for the first and
// reads the buffer for the other five. The reference holds until a cell of another row is asked
// for. The caller has checked r and c.
Plain_text_cell const& Printable_table_base::formatted_cell(long r, long c) const
{
  if (formatted_row != r) {
    // Invalid until the row is done: a source that throws leaves no half row.
    formatted_row = -1;
    formatted.resize(static_cast<std::size_t>(number_columns));
    for (auto& cell : formatted) {
      cell.text.clear();
      cell.valid = true;
    }
    source->format_row(r, formatted);
    // The source was handed the vector itself and may have changed its length; the index below
    // needs number_columns cells.
    formatted.resize(static_cast<std::size_t>(number_columns));
    formatted_row = r;
  }
  return formatted[static_cast<std::size_t>(c)];
}

void Printable_table_base::reserve_rows(long n) { cells.reserve(gsl::narrow<std::size_t>(n * number_columns)); }

// The minimum keeps the range in order at the bottom: of 5 rows, r = 2 gives 3 to 5 and r = 4 the
// empty range 5 to 5.
misc::Index_range Printable_table_base::rows_below(long r) const
{
  return {std::min(r + 1, number_rows), number_rows};
}

// With 6 columns, row 2, column 3 lies at 2 * 6 + 3 = 15.
std::size_t Printable_table_base::cell_index(long r, long c) const
{
  return static_cast<std::size_t>(r) * static_cast<std::size_t>(number_columns) + static_cast<std::size_t>(c);
}

void Printable_table_base::set_column_data(long column, std::u8string const& heading_top,
                                           std::u8string const& heading_bottom, unsigned alignment, int width,
                                           generic_input_field* editor, int editor_width)
{
  oops::precondition(0 <= column && column < columns(), "set_column_data", "0 <= column && column < columns()");
  // The sign does not count for the measure: width -12 with editor_width 0 is measured as 12
  // characters.
  int const characters = std::abs(editor_width == 0 ? width : editor_width);
  // Cells filled before keep the reading of the field they were filled under.
  read_column(column);
  auto& layout = column_layouts[static_cast<std::size_t>(column)];
  layout = Column_layout(heading_top, heading_bottom, alignment, width, editor, measure(characters));
  // A column without a field gets true here and false below, so append_cell does not reach for a
  // field that is not there.
  layout.stores_text_as_is = !editor || editor->keeps_text_as_is();
  layout.reads_text_alone = editor && editor->reads_text_alone();
}

Column_layout const& Printable_table_base::get_column_layout(long c) const
{
  oops::precondition(0 <= c && c < gsl::narrow<long>(column_layouts.size()), "get_column_layout",
                     "0 <= c && c < gsl::narrow<gsl::index>(column_layouts.size())");
  return column_layouts[static_cast<std::size_t>(c)];
}

unsigned Printable_table_base::get_column_alignment(long c) const
{
  return column_layouts.at(gsl::narrow<std::size_t>(c)).alignment;
}

void Printable_table_base::add_print_heading(std::u8string const& line) { print_headings.push_back(line); }

void Printable_table_base::clear_print_headings() { print_headings.clear(); }

Table_display_element Printable_table_base::get_display_data(long r, long c, bool) const
{
  oops::precondition(0 <= r && r < number_rows && 0 <= c && c < number_columns, "get_display_data",
                     "0 <= r && r < number_rows && 0 <= c && c < number_columns");
  if (source) {
    auto const& cell = formatted_cell(r, c);
    return make_display_element(c, cell.text, cell.valid);
  }
  auto const index = cell_index(r, c);
  return index < cells.size() ? read_cell(index, c).element() : Table_display_element();
}

// Replaces an unread cell by its interpreted form on first use, so even a const call may write to
// the cells. Unread cells come from append_cell, in columns whose field reads text alone, and
// set_column_data has them read before it changes the layout; the editor used here is therefore
// not null.
internal::Stored_cell const& Printable_table_base::read_cell(std::size_t index, long column) const
{
  auto& cell = cells[index];
  if (cell.is_unread()) {
    auto const* const editor = column_layouts[static_cast<std::size_t>(column)].editor;
    cell = internal::Stored_cell(editor->display_element(std::u8string(cell.raw()), cell.is_valid()));
  }
  return cell;
}

void Printable_table_base::read_column(long column)
{
  if (!column_layouts[static_cast<std::size_t>(column)].reads_text_alone) return;
  for (long r : all_rows()) {
    auto const index = cell_index(r, column);
    if (index < cells.size()) read_cell(index, column);
  }
}

std::u8string Printable_table_base::get_raw(long r, long c, bool stored_only) const
{
  return get_display_data(r, c, stored_only).raw;
}

std::u8string_view Printable_table_base::friendly_text(long r, long c) const
{
  oops::precondition(0 <= r && r < number_rows && 0 <= c && c < number_columns, "friendly_text",
                     "0 <= r && r < number_rows && 0 <= c && c < number_columns");
  // A source's rows pass through one buffer that the next row overwrites, so there is no stored
  // text to view.
  refuse_row_source("friendly_text");
  auto const index = cell_index(r, c);
  return index < cells.size() ? read_cell(index, c).friendly() : std::u8string_view();
}

std::u8string Printable_table_base::get_canonical(long r, long c, bool stored_only) const
{
  return get_display_data(r, c, stored_only).canonical;
}

std::u8string Printable_table_base::get_canonical(rc_pair position, bool stored_only) const
{
  return get_canonical(position.row, position.column, stored_only);
}

void Printable_table_base::set_display_data(long r, long c, Table_display_element const& element)
{
  oops::precondition(0 <= c && c < number_columns && 0 <= r && r < number_rows, "set_display_data",
                     "0 <= c && c < number_columns && 0 <= r && r < number_rows");
  refuse_row_source("set_display_data");
  auto const index = cell_index(r, c);
  if (index >= cells.size()) internal_error("Printable_table_base::set_display_data index error");
  cells[index] = internal::Stored_cell(element);
  // Comes after the store, so an override that redraws at once finds the new content.
  damage_cell(r, c);
  changed = true;
}

void Printable_table_base::set_display_data(long r, long c, std::u8string const& text)
{
  set_display_data(r, c, make_display_element(c, text));
}

void Printable_table_base::set_display_data(rc_pair position, std::u8string const& text)
{
  set_display_data(position.row, position.column, text);
}

void Printable_table_base::set_display_data(long r, long c, std::u8string const& text, bool valid)
{
  set_display_data(r, c, make_display_element(c, text, valid));
}

void Printable_table_base::clear_cell(long r, long c) { set_display_data(r, c, Table_display_element()); }

void Printable_table_base::damage_cell(long, long) {}

void Printable_table_base::print() const { print(std::u8string()); }

void Printable_table_base::print(std::u8string const& closing_text) const
{
  print_table_to_chosen_printer(*this, closing_text, program_print_services());
}

void Printable_table_base::print(Text_printer& printer, std::u8string const& closing_text) const
{
  if (!printer.good()) {
    logging::Log_debug() << "Expanding_input_table::print: printer not open";
    return;
  }
  // Printing fits a copy: the table keeps its own widths.
  auto layouts = column_layouts;
  fit_print_columns(layouts, look_and_feel.print_width_chars);

  Page_formatter formatter(printer);
  for (auto const& heading : print_headings) formatter.add_heading(heading);
  // Fills up to two lines above the column headings: no heading gives two blank lines, one gives
  // one, three stay three.
  for (auto n = print_headings.size(); n < 2; ++n) formatter.add_heading(std::u8string());
  std::u8string top;
  std::u8string bottom;
  all_but_first top_separator(print_column_spacing);
  all_but_first bottom_separator(print_column_spacing);
  for (auto const& column : layouts) {
    top += top_separator();
    top += column.make_print_field(column.heading_top);
    bottom += bottom_separator();
    bottom += column.make_print_field(column.heading_bottom);
  }
  formatter.add_heading(top);
  formatter.add_heading(bottom);

  std::u8string line;
  for (long r : all_rows()) {
    line.clear();
    all_but_first separator(print_column_spacing);
    for (long c : all_columns()) {
      line += separator();
      // Goes through the virtual get_display_data, so an override supplies the text. Taking the
      // columns in turn lets a row source format each row once.
      line += layouts[static_cast<std::size_t>(c)].make_print_field(get_canonical(r, c, false));
    }
    line += u8'\n';
    formatter << line;
  }
  formatter << closing_text;
}

Table_display_element Printable_table_base::make_display_element(long column, std::u8string const& text) const
{
  oops::precondition(0 <= column && column < number_columns, "make_display_element",
                     "0 <= column && column < number_columns");
  auto const* const editor = column_layouts[static_cast<std::size_t>(column)].editor;
  if (!editor) return uninterpreted(text, true);
  try {
    auto raw = editor->raw(text);
    bool const empty = raw.empty();
    return {editor->is_valid(text), empty, std::move(raw), editor->canonical(text), editor->friendly(text)};
  } catch (std::exception const& e) {
    internal_error("Printable_table_base::make_display_element", e.what());
  }
}

Table_display_element Printable_table_base::make_display_element(long column, std::u8string const& text,
                                                                 bool valid) const
{
  oops::precondition(0 <= column && column < number_columns, "make_display_element",
                     "0 <= column && column < number_columns");
  auto const* const editor = column_layouts[static_cast<std::size_t>(column)].editor;
  if (!editor) return uninterpreted(text, valid);
  return editor->display_element(text, valid);
}

// Adds at the end of the vector, so a row's columns must come in order and be completed, as
// append_row does, or later cells land in wrong positions. The layout's flags choose between
// storing the text as it is, storing it unread for read_cell, and having the field interpret it
// now.
void Printable_table_base::append_cell(long column, std::u8string const& text, bool valid)
{
  auto const& layout = column_layouts[static_cast<std::size_t>(column)];
  if (layout.stores_text_as_is)
    cells.emplace_back(text, valid);
  else if (layout.reads_text_alone)
    cells.push_back(internal::Stored_cell::unread(text, valid));
  else
    cells.emplace_back(layout.editor->display_element(text, valid));
}

// The range is cut first, so delete_rows(-1, 9) on 5 rows becomes 0 to 5, the whole table, which a
// row source accepts. With stored cells in 3 columns, delete_rows(1, 3) erases cells 3 to 8 and
// lowers the count by 2.
void Printable_table_base::delete_rows(long first, long last) noexcept
{
  first = std::max(first, 0L);
  last = std::min(last, number_rows);
  if (first >= last) return;
  if (source) {
    // A list's rows are its model's: they go all together or not at all.
    if (first != 0 || last != number_rows) refuse_row_source("delete_rows");
    drop_row_source();
    number_rows = 0;
    changed = true;
    return;
  }
  auto const begin = cells.begin() + static_cast<std::ptrdiff_t>(cell_index(first, 0));
  auto const end = cells.begin() + static_cast<std::ptrdiff_t>(std::min(cell_index(last, 0), cells.size()));
  cells.erase(begin, end);
  number_rows -= last - first;
  changed = true;
}

void Printable_table_base::insert_empty_row(long r)
{
  oops::precondition(0 <= r && r <= rows(), "insert_empty_row", "0 <= r && r <= rows()");
  refuse_row_source("insert_empty_row");
  // For r == rows() this is the end of the vector. Otherwise the later cells shift by one row, and
  // views from friendly_text no longer hold.
  auto const at = cells.begin() + static_cast<std::ptrdiff_t>(cell_index(r, 0));
  cells.insert(at, static_cast<std::size_t>(number_columns), internal::Stored_cell());
  ++number_rows;
  changed = true;
}

// Validity does not count: an invalid cell with a raw text makes the row nonblank.
bool Printable_table_base::row_is_blank(long r) const
{
  oops::precondition(0 <= r && r < rows(), "row_is_blank", "0 <= r && r < rows()");
  return std::ranges::all_of(all_columns(), [&](long c) { return get_raw(r, c, false).empty(); });
}

// True for an empty range: above row 0 the rows are both all blank and all nonblank, and a table
// without rows is a blank sheet. With blank false, each row must have some text, not just one of
// them.
bool Printable_table_base::rows_are(misc::Index_range range, bool blank) const
{
  return std::ranges::all_of(range, [&](long r) { return row_is_blank(r) == blank; });
}

bool Printable_table_base::all_rows_above_are_blank(long r) const
{
  oops::precondition(0 <= r && r < rows(), "all_rows_above_are_blank", "0 <= thisrow && thisrow < rows()");
  return rows_are(rows_above(r), true);
}

bool Printable_table_base::all_rows_above_are_nonblank(long r) const
{
  oops::precondition(0 <= r && r < rows(), "all_rows_above_are_nonblank", "0 <= thisrow && thisrow < rows()");
  return rows_are(rows_above(r), false);
}

bool Printable_table_base::all_rows_below_are_blank(long r) const
{
  oops::precondition(0 <= r && r < rows(), "all_rows_below_are_blank", "0 <= thisrow && thisrow < rows()");
  return rows_are(rows_below(r), true);
}

bool Printable_table_base::all_rows_below_are_nonblank(long r) const
{
  oops::precondition(0 <= r && r < rows(), "all_rows_below_are_nonblank", "0 <= thisrow && thisrow < rows()");
  return rows_are(rows_below(r), false);
}

bool Printable_table_base::sheet_is_blank() const { return rows_are(all_rows(), true); }

}  // namespace quorix
