// The table's geometry: its columns' widths, described, measured from
// their texts, shared between the columns that stretch or kept as the user
// dragged them, and the view scrolled to show the cursor's cell whole, with
// the editor over its cell and as far over its neighbours as its text needs.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/internal/to_int.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {

using internal::to_int;

// Columns.

void Expanding_input_table::set_column_data(long column, std::u8string const& heading_top,
                                            std::u8string const& heading_bottom, unsigned alignment, int width,
                                            generic_input_field* editor, int editor_width)
{
  Printable_table_base::set_column_data(column, heading_top, heading_bottom, alignment, width, editor, editor_width);
  auto const& layout = get_column_layout(column);
  set_column_width(column, layout.input_field_width_pixels);
  if (editor) {
    editor->color(look_and_feel.colours.normal.background);
    add(*editor);
    editor->hide();
  }
  if (layout.two_line_heading) double_height_header();
  if (width < 0 || editor_width < 0)
    set_auto_fit_column(column);
  else
    // A fixed column described after a flexible one changes what is left.
    fit_columns();
}

void Expanding_input_table::double_height_header()
{
  if (header_doubled) return;
  col_header_height(2 * col_header_height());
  header_doubled = true;
}

int Expanding_input_table::cell_text_margin()
{
  return std::max(2, static_cast<int>(0.4 * look_and_feel.scaled_font_size));
}

int Expanding_input_table::cell_width_for(std::u8string const& text)
{
  look_and_feel.font_select();
  return cell_width_for_width(fl_width(as_charptr(text.c_str())));
}

int Expanding_input_table::cell_width_for_width(double text_width)
{
  // fl_width rounds down: one pixel more keeps the last letter whole.
  return static_cast<int>(text_width) + 2 * cell_text_margin() + 1;
}

void Expanding_input_table::set_column_width(long column, int pixels)
{
  int const c = to_int(column);
  if (col_width(c) == pixels) return;
  // The rows are as tall as when FLTK last added them up.
  rows_before_come_to(Fl_Table::rows(), table_h);
  col_width(c, pixels);
}

void Expanding_input_table::set_auto_fit_column(long column)
{
  oops::precondition(0 <= column && column < columns(), "set_auto_fit_column", "0 <= column && column < columns()");
  auto_fit_columns.insert(column);
  fit_columns();
}

void Expanding_input_table::set_least_width(long column, int pixels)
{
  oops::precondition(0 <= column && column < columns(), "set_least_width", "0 <= column && column < columns()");
  content_of(column).least = pixels;
  if (!auto_fit_columns.contains(column)) size_own_width(column, pixels);
  fit_columns();
}

void Expanding_input_table::set_fixed_column(long column)
{
  oops::precondition(0 <= column && column < columns(), "set_fixed_column", "0 <= column && column < columns()");
  auto_fit_columns.erase(column);
  if (content_width(column) > 0) size_own_width(column, content_width(column));
  fit_columns();
}

bool Expanding_input_table::by_hand(long column) const
{
  auto const c = static_cast<std::size_t>(column);
  return c < contents.size() && contents[c].by_hand;
}

void Expanding_input_table::size_own_width(long column, int pixels)
{
  if (!by_hand(column)) set_column_width(column, pixels);
}

std::vector<long> Expanding_input_table::sharing_order() const
{
  std::vector<long> order;
  for (long c : auto_fit_columns)
    if (!by_hand(c)) order.push_back(c);
  return order;
}

void Expanding_input_table::take_widths_by_hand(std::vector<int> const& before)
{
  bool resized = false;
  for (long c : all_columns()) {
    if (col_width(to_int(c)) == before[static_cast<std::size_t>(c)]) continue;
    content_of(c).by_hand = true;
    resized = true;
  }
  // The room a column gave up goes to the stretching ones, as at any resize.
  if (resized) fit_columns();
}

Expanding_input_table::Column_content& Expanding_input_table::content_of(long column)
{
  if (contents.size() < static_cast<std::size_t>(columns())) contents.resize(static_cast<std::size_t>(columns()));
  return contents[static_cast<std::size_t>(column)];
}

void Expanding_input_table::forget_content_width(long column)
{
  auto& content = content_of(column);
  content.longest.clear();
  content.measured_in_part = false;
  if (content.need == 0) return;
  content.need = 0;
  if (!auto_fit_columns.contains(column)) size_own_width(column, get_column_layout(column).input_field_width_pixels);
}

int Expanding_input_table::content_width(long column) const
{
  auto const c = static_cast<std::size_t>(column);
  return c < contents.size() ? contents[c].need : 0;
}

namespace {

// How many of a long list's longest texts are looked at first: mostly
// enough to find that no text after them can be wider.
constexpr std::size_t first_look = 32;

double widest_line(Text_widths& width_of, std::u8string_view text)
{
  return width_of.widest_line(std::string_view(as_charptr(text.data()), text.size()));
}

struct Widest_line {
  double width = 0;
  // Measuring stopped at a line as wide as was asked for.
  bool reached = false;
  // Measuring stopped where no text after could be wider than this and
  // that was settled; 0 when every text that could be wider was measured.
  double bound = 0;
};

// The widest line of the lists' texts, or of `widest`, measured longest
// text first: until no text after can be wider, or one is `enough` wide, or
// neither those measured nor any after can be wider than `settled`.
Widest_line widest_of(std::vector<Longest_texts> const& lists, Text_widths& width_of, double widest, double enough,
                      double settled)
{
  double const most_per_byte = width_of.most_per_byte();
  double bound = 0;
  for (auto const& list : lists) {
    for (std::size_t n = first_look;; n = std::numeric_limits<std::size_t>::max()) {
      auto const texts = list(n);
      bool no_wider = false;
      for (auto const text : texts) {
        double const most = static_cast<double>(text.size()) * most_per_byte;
        if (most <= widest) {
          no_wider = true;
          break;
        }
        if (std::max(most, widest) <= settled) {
          bound = std::max(bound, most);
          no_wider = true;
          break;
        }
        widest = std::max(widest, widest_line(width_of, text));
        if (widest >= enough) return {widest, true, 0};
      }
      if (no_wider || texts.size() < n) break;
    }
  }
  return {widest, false, bound > widest ? bound : 0};
}

}  // namespace

void Expanding_input_table::size_column_to(long column, std::vector<std::u8string> const& texts)
{
  measure_texts(column, texts);
  fit_columns();
}

void Expanding_input_table::grow_column_to(long column, std::vector<std::u8string> const& texts)
{
  int const need = need_of(column, texts);
  auto& content = content_of(column);
  if (need <= content.need) return;
  content.need = need;
  if (!auto_fit_columns.contains(column)) size_own_width(column, need);
  fit_columns();
}

int Expanding_input_table::need_of(long column, std::vector<std::u8string> const& texts) const
{
  look_and_feel.font_select();
  Text_widths width_of;
  double widest = widest_line(width_of, get_column_layout(column).heading);
  for (auto const& text : texts) widest = std::max(widest, widest_line(width_of, text));
  return cell_width_for_width(widest);
}

void Expanding_input_table::measure_texts(long column, std::vector<std::u8string> const& texts)
{
  auto& content = content_of(column);
  content.need = need_of(column, texts);
  content.measured_in_part = false;
  content.longest.clear();
  if (!auto_fit_columns.contains(column)) size_own_width(column, content.need);
}

bool Expanding_input_table::measure_longest(long column)
{
  auto& content = content_of(column);
  // A column the user sized shows what its width lets it.
  if (content.longest.empty() || content.by_hand) return false;
  // As wide as the column can be beside the others: as if it needed all.
  int most = std::numeric_limits<int>::max();
  // Up to this its need gives the columns the same widths.
  std::optional<int> settled;
  auto const order = sharing_order();
  if (auto const at = std::find(order.begin(), order.end(), column); at != order.end()) {
    auto const index = static_cast<std::size_t>(std::distance(order.begin(), at));
    auto sharing = sharing_columns();
    sharing[index].need.reset();
    int const room = width_to_share();
    most = share_width(sharing, room)[index];
    // One measured only as far as its column could be wide may need any
    // width more.
    std::size_t i = 0;
    for (long c : order) {
      auto const o = static_cast<std::size_t>(c);
      if (o < contents.size() && contents[o].measured_in_part && contents[o].settled_below == 0)
        sharing[i].need.reset();
      ++i;
    }
    settled = settled_need(sharing, index, room);
  }
  // Measured before as far as the column can be wide now, or as far as
  // its need still matters.
  if (content.measured_in_part &&
      (content.need > most || (content.settled_below > 0 && settled && content.settled_below <= *settled)))
    return false;
  look_and_feel.font_select();
  Text_widths width_of;
  int const margins = cell_width_for_width(0);
  // A need of one pixel more than the column can have gives every column
  // what needing all does; one of just as much lets the others grow.
  auto const found = widest_of(content.longest, width_of, std::max(content.need - margins, 0),
                               static_cast<double>(most) + 1 - margins,
                               settled ? static_cast<double>(*settled - margins) : -1.0);
  int const need = std::max(content.need, cell_width_for_width(found.width));
  content.settled_below = found.bound > 0 ? cell_width_for_width(found.bound) : 0;
  content.measured_in_part = found.reached || content.settled_below > 0;
  if (need == content.need) return false;
  content.need = need;
  return true;
}

int Expanding_input_table::heading_width(long column) const
{
  look_and_feel.font_select();
  Text_widths width_of;
  return cell_width_for_width(widest_line(width_of, get_column_layout(column).heading));
}

std::vector<Sharing_column> Expanding_input_table::sharing_columns()
{
  std::vector<Sharing_column> sharing;
  for (long c : sharing_order()) {
    auto const i = static_cast<std::size_t>(c);
    Sharing_column column{std::max({col_resize_min(), heading_width(c), i < contents.size() ? contents[i].least : 0}),
                          std::nullopt};
    if (int const need = content_width(c); need > 0) column.need = need;
    sharing.push_back(column);
  }
  return sharing;
}

int Expanding_input_table::width_to_share()
{
  long left = tiw;
  for (long c : all_columns())
    if (!auto_fit_columns.contains(c) || by_hand(c)) left -= col_width(to_int(c));
  return static_cast<int>(std::clamp(left, long{std::numeric_limits<int>::min()}, long{std::numeric_limits<int>::max()}));
}

int Expanding_input_table::width_for_whole_content()
{
  int width = w() - tiw;
  for (long c : all_columns())
    if (!auto_fit_columns.contains(c) || by_hand(c)) width += col_width(to_int(c));
  for (auto const& column : sharing_columns()) width += std::max(column.least, column.need.value_or(0));
  return width;
}

void Expanding_input_table::fit_columns()
{
  auto const order = sharing_order();
  if (order.empty()) return;
  // A column measured only as far as it could then be wide, or as far as
  // its need then mattered, is measured further where it now may matter;
  // again while one grows, as the others' room shrinks with it.
  for (bool grew = true; grew;) {
    grew = false;
    for (long c : order)
      if (c < static_cast<long>(contents.size()) && contents[static_cast<std::size_t>(c)].measured_in_part)
        grew = measure_longest(c) || grew;
  }
  auto const widths = share_width(sharing_columns(), width_to_share());
  auto width = widths.begin();
  for (long c : order) set_column_width(c, *width++);
}

void Expanding_input_table::size_columns_to(Widest_texts const& widest)
{
  measure_bounds(widest);
  fit_columns();
}

void Expanding_input_table::measure_bounds(Widest_texts const& widest)
{
  for (long column : all_columns()) {
    auto const c = static_cast<std::size_t>(column);
    if (c < widest.size() && !widest[c].empty()) {
      measure_texts(column, widest[c].texts);
      content_of(column).longest = widest[c].longest;
    } else {
      forget_content_width(column);
    }
  }
  // The long lists after every other content is known: what they need
  // matters only as far as their column can be wide beside it.
  for (long column : all_columns())
    if (measure_longest(column) && !auto_fit_columns.contains(column)) size_own_width(column, content_width(column));
}

// Cursor and selection.

void Expanding_input_table::show_cell(long row, long column)
{
  if (row < 0 || row >= Fl_Table::rows() || column < 0 || column >= Fl_Table::cols()) return;
  int const r = to_int(row);
  int const c = to_int(column);
  auto const into_view = [](double view, int size, long start, int length) {
    if (static_cast<double>(start + length) > view + size) view = static_cast<double>(start + length - size);
    if (static_cast<double>(start) < view) view = static_cast<double>(start);
    return view;
  };
  scroll_to(into_view(hscrollbar->Fl_Slider::value(), tiw, col_scroll_position(c), col_width(c)),
            into_view(vscrollbar->Fl_Slider::value(), tih, row_scroll_position(r), Fl_Table::row_height(r)));
}

void Expanding_input_table::row_to_top(long row)
{
  if (row < 0 || row >= Fl_Table::rows()) return;
  scroll_to(hscrollbar->Fl_Slider::value(), static_cast<double>(row_scroll_position(to_int(row))));
}

void Expanding_input_table::scroll_to(double left, double top)
{
  // FLTK's col_position and row_position do nothing when the cell already
  // starts the view, also where the view begins inside it.
  auto const inside = [](double value, int whole, int view) {
    return std::clamp(value, 0.0, std::max(0.0, static_cast<double>(whole - view)));
  };
  left = inside(left, table_w, tiw);
  top = inside(top, table_h, tih);
  if (left == hscrollbar->Fl_Slider::value() && top == vscrollbar->Fl_Slider::value()) return;
  hscrollbar->Fl_Slider::value(left);
  vscrollbar->Fl_Slider::value(top);
  table_scrolled();
  redraw();
}

// Editing.

Expanding_input_table::position_and_size Expanding_input_table::editor_rectangle()
{
  auto const cell = cell_position_and_size(editing_cell);
  if (!current_input_field || cell.w == 0) return cell;
  // A text longer than its cell shows whole while it is typed, as far as
  // the view lets it: the editor covers whole cells to its right, then to
  // its left.
  int const need = current_input_field->width_for_value();
  int left = cell.x;
  int right = cell.x + cell.w;
  for (long c = editing_cell.column + 1; right - left < need && right < tix + tiw && c < columns(); ++c)
    right += col_width(to_int(c));
  right = std::max(std::min(right, tix + tiw), cell.x + cell.w);
  for (long c = editing_cell.column - 1; right - left < need && left > tix && c >= 0; --c)
    left -= col_width(to_int(c));
  left = std::min(std::max(left, tix), cell.x);
  return {left, cell.y, right - left, cell.h};
}

bool Expanding_input_table::place_editor()
{
  if (!current_input_field) return false;
  auto const p = editor_rectangle();
  if (p == editor_position) return false;
  editor_position = p;
  current_input_field->resize(p.x, p.y, p.w, p.h);
  return true;
}

}  // namespace quorix
