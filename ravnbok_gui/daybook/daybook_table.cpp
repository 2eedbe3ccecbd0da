/*
 * Shows the book's daybook in an FLTK grid where it can be edited, and keeps balances, column
 * widths and the remembered cursor in step with the rows. Changes to cells pass through
 * set_display_data, which lists their rows in changed_rows; updated() then gives these rows to the
 * balances, writes back what they return, adjusts the widths and empties the list. Code that
 * changes cells past set_display_data must call mark_changed itself. The dirty flag tells whether
 * there is something to store, and unstored_rows answers from it without ending an edit, while
 * get_result ends the edit first.
 */
#include "ravnbok_gui/daybook/daybook_table.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <FL/Fl.H>

#include "quorix/logging.hpp"
#include "quorix/longest_texts.hpp"
#include "quorix/oops.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/daybook/daybook_key_rules.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/vat_code_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// Relies on the enumerators standing in the grid's column order, from 0; row_at casts the other
// way on the same ground.
constexpr long column_of(Daybook_column column) { return static_cast<long>(column); }

constexpr long voucher_column = column_of(Daybook_column::voucher);
constexpr long date_column = column_of(Daybook_column::date);
constexpr long text_column = column_of(Daybook_column::text);
constexpr long account_column = column_of(Daybook_column::account);
constexpr long vat_column = column_of(Daybook_column::vat_code);
constexpr long contra_column = column_of(Daybook_column::contra_account);

bool names_an_account(long column) { return column == account_column || column == contra_column; }

// The column test looks at the left edge alone, which is enough once the selection is known to be
// one column wide.
bool is_single_account_cell(Table_selection const& selection)
{
  return selection.is_in_single_row() && selection.is_in_single_column() && names_an_account(selection.col_left());
}

}  // namespace

// The menu action captures this and the menu item is given the action's address, so the table must
// stay at one place in memory for its lifetime.
Daybook_table::Daybook_table(int x, int y, int w, int h, Show_account show_specific_account_, Book const& book_,
                             bool read_only, Daybook_panel_context& context_)
    : Expanding_input_table(x, y, w, h, daybook_column_count, read_only ? display_only : expanding_input),
      show_specific_account(std::move(show_specific_account_)),
      book(book_),
      context(context_),
      balances(book_),
      show_account_action([this] { show_account(); }),
      show_account_item(as_charptr(show_account_label), &show_account_action)
{
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);

  auto const& width = look_and_feel.field_width;
  auto const& layout = book.cget_layout();
  set_column_data(voucher_column, u8"bilags-", u8"nummer", FL_ALIGN_RIGHT, width.voucher_number,
                  add_widget<interpreted_input_field<Transaction_number>>().get(), 0);
  set_column_data(date_column, u8"", u8"dato", FL_ALIGN_RIGHT, width.date,
                  add_widget<interpreted_input_field<Simple_date>>().get(), 0);
  // The text and the two accounts share what the numbers, dates and
  // amounts leave, by what their rows need.
  set_column_data(text_column, u8"", u8"tekst", FL_ALIGN_LEFT, width.text, add_widget<any_input_field>().get(), 0);
  set_column_data(account_column, u8"", u8"konto", FL_ALIGN_LEFT, width.account,
                  add_widget<account_or_invoice_number_input_field>(book).get(), width.account_input);
  set_column_data(vat_column, u8"moms-", u8"kode", FL_ALIGN_CENTER, width.vat_code,
                  add_widget<vat_code_input_field>(book.cget_vat_codes()).get(), 0);
  set_column_data(column_of(Daybook_column::debit), u8"til", u8"(debet)", FL_ALIGN_RIGHT, width.amount,
                  add_widget<interpreted_input_field<Money>>().get(), 0);
  set_column_data(column_of(Daybook_column::credit), u8"fra", u8"(kredit)", FL_ALIGN_RIGHT, width.amount,
                  add_widget<interpreted_input_field<Money>>().get(), 0);
  set_column_data(contra_column, u8"bank/", u8"kasse", FL_ALIGN_LEFT, width.account,
                  add_widget<account_number_input_field>(layout, u8"Ravnbok - " + book.get_book_name() +
                                                                     u8" - Vælg konto")
                      .get(),
                  width.account_input);
  // However the accounts' names are cut, their numbers show whole.
  int const account_number = look_and_feel.number_chars_to_pixel_width(width.account);
  set_least_width(account_column, account_number);
  set_least_width(contra_column, account_number);
  // The fill comes last, since it measures the columns and places the cursor, which needs the
  // columns and input fields set up above.
  populate_table(book.cget_daybook());
}

Daybook_table::~Daybook_table() = default;

// Filling and reading.

void Daybook_table::populate_table(std::vector<Daybook_entry> const& entries)
{
  // Rows, balances and the list of changed rows are all reset before new rows arrive; row numbers
  // left from the old contents would point at the wrong entries.
  clear_table_rows();
  balances.rebuild();
  changed_rows.clear();
  add_rows_of(entries);
  if (entries.empty() || !entries.back().empty()) add_row();
  // repair_cursor requires at least one row. The line above ensures it by adding one when there
  // are no entries.
  repair_cursor(context, rows());
  measure_columns();
  // Tells the updated() call below that the widths are already right, so it skips measuring once.
  columns_fitted = true;
  cursor_to(context.cursor_row, context.cursor_column);
  updated();
  // Must follow updated(), which sets dirty: a freshly filled grid has nothing to store.
  clear_data_changed();
  dirty = false;
}

void Daybook_table::populate_table_and_print(std::vector<Daybook_entry> const& posted,
                                             std::u8string const& extra_text)
{
  clear_table_rows();
  add_rows_of(posted);
  measure_columns();
  // The book holds these rows already: a store made while the print dialogue
  // is up (a signal, a lost display) must find nothing to write, or it
  // would put them back into the daybook to be posted twice. The balances
  // are left as the book's daybook gave them, which counts them once.
  clear_data_changed();
  dirty = false;
  Printable_table_base::print(extra_text);
  // Puts the book's own daybook back in place of the posted rows once the print call returns.
  populate_table(book.cget_daybook());
}

void Daybook_table::add_rows_of(std::vector<Daybook_entry> const& entries)
{
  // One more than the entries, for the empty row populate_table may add at the end.
  reserve_rows(static_cast<long>(entries.size()) + 1);
  for (auto const& entry : entries)
    add_row({entry.voucher, entry.date, entry.text, entry.account, entry.vat_code, entry.debit, entry.credit,
             entry.contra_account});
}

// Reads through the base class, so the result is what the table stores. With raw the text comes as
// it was entered, otherwise in its canonical form.
Daybook_entry Daybook_table::row_at(long row, bool raw) const
{
  Daybook_entry entry;
  for (long column = 0; column < daybook_column_count; ++column) {
    auto const stored = Printable_table_base::get_display_data(row, column, true);
    cell(entry, static_cast<Daybook_column>(column)) = raw ? stored.raw : stored.canonical;
  }
  return entry;
}

std::vector<Daybook_entry> Daybook_table::get_result(bool drop_insignificant)
{
  try {
    // Ending the edit first stores the text being typed, so it is part of the result. This changes
    // the table, unlike unstored_rows.
    end_editing(false);
    std::vector<Daybook_entry> entries;
    entries.reserve(static_cast<std::size_t>(rows()));
    for (long row : all_rows()) entries.push_back(row_at(row, false));
    return daybook_result(std::move(entries), drop_insignificant);
  } catch (std::exception const& e) {
    internal_error("Daybook_table::get_result()", e.what());
  }
}

// No value means there is nothing to store. An empty list is something else: the daybook was
// changed and all its rows are now empty, which has to be stored too.
std::optional<std::vector<Daybook_entry>> Daybook_table::unstored_rows() const
{
  std::vector<Daybook_entry> entries;
  entries.reserve(static_cast<std::size_t>(rows()));
  for (long row : all_rows()) entries.push_back(row_at(row, false));
  // Cells changed by an event still being handled count as well.
  bool changed = dirty || data_changed();
  // The edited cell takes the editor's text as the end of the edit would
  // store it, the account's VAT code with it.
  if (auto const edited = get_editing_cell(); editing()) {
    // Works on the copied entries, so the cell, its editor and the table stay as they are and the
    // user can go on typing.
    auto& entry = entries[static_cast<std::size_t>(edited.row)];
    auto const column = static_cast<Daybook_column>(edited.column);
    auto const typed = get_display_data(edited.row, edited.column, false).canonical;
    // An open editor whose text equals the stored one is no change.
    if (cell(entry, column) != typed) {
      changed = true;
      cell(entry, column) = typed;
      if (edited.column == account_column)
        cell(entry, Daybook_column::vat_code) =
            make_display_element(vat_column, default_vat_code(book.cget_layout(), typed)).canonical;
    }
  }
  // Decided after the edited cell has been looked at, since that may be the sole change.
  if (!changed) return std::nullopt;
  return daybook_result(std::move(entries), false);
}

// Cells.

void Daybook_table::set_display_data(long row, long column, Table_display_element const& element)
{
  // Must come before the store, because it compares the new text with the one still in the cell.
  note_replaced(row, column, element.friendly);
  Printable_table_base::set_display_data(row, column, element);
  mark_changed(row);
  if (column != account_column) return;
  // A new account replaces the row's VAT code, also with an empty one when the account has none.
  // Written through the base class, as the row is marked already.
  Printable_table_base::set_display_data(row, vat_column, default_vat_code(book.cget_layout(), element.canonical));
}

void Daybook_table::mark_changed(long row)
{
  // A row may be listed more than once, for instance when several of its cells are written. A
  // negative row is no row of the grid and is left out.
  if (row >= 0) changed_rows.push_back(static_cast<std::size_t>(row));
}

// Rows in the writes count from first_row: row 1 with first_row 4 lands in row 5. The writes are
// carried out in list order, and one to the account cell also sets the VAT code, so a VAT code
// that is to stand must come after it.
void Daybook_table::write_cells(std::vector<Cell_write> const& writes, long first_row)
{
  for (auto const& write : writes)
    set_display_data(first_row + static_cast<long>(write.row), column_of(write.column), write.text);
}

void Daybook_table::updated()
{
  dirty = true;
  // The rows are read back through the callback as the balances ask for them, so all cell changes
  // must be in place before this call.
  auto const writes = balances.update_rows(static_cast<std::size_t>(rows()), changed_rows,
                                           [this](std::size_t row) { return row_at(static_cast<long>(row), false); });
  // The balances count with these already: their rows need no second look.
  for (auto const& write : writes)
    Printable_table_base::set_display_data(static_cast<long>(write.row), column_of(write.column), write.text);
  // A fill has measured its rows where they stood.
  if (!std::exchange(columns_fitted, false)) {
    // Fewer rows than last measured, or the loss of a text that set a width, may let a column
    // shrink, which takes a look at all rows. Otherwise the changed rows are enough.
    if (narrower || rows() < rows_measured)
      measure_columns();
    else
      grow_columns(changed_rows);
  }
  // Emptied after its last use above and before the callback, so changes made from the callback
  // start a new list.
  changed_rows.clear();
  if (updated_callback) updated_callback();
}

void Daybook_table::finish_editing()
{
  // The grid sees its changes after its own events; this comes from outside one.
  if (!end_editing(false) || !data_changed()) return;
  // updated() comes first so that the balances see the change; then the mark is cleared so that
  // the same change is not handled again.
  updated();
  clear_data_changed();
}

bool Daybook_table::clear_selection()
{
  // Read before the base class clears, so the rows to mark are those the user had selected.
  auto const selection = get_selected_area();
  if (!Expanding_input_table::clear_selection()) return false;
  // The framework empties the cells past set_display_data.
  for (long row : selection.row_range()) mark_changed(row);
  // Steps up from the end past blank rows, but never to row 0. With six rows and the last three
  // blank it goes from 6 to 3, and rows 3 to 5 are deleted; in an entirely blank grid row 0
  // remains.
  long first_blank = rows();
  while (first_blank - 1 >= 1 && row_is_blank(first_blank - 1)) --first_blank;
  if (first_blank < rows()) {
    delete_rows(first_blank, rows());
    fit_columns();
  }
  return true;
}

void Daybook_table::measure_columns()
{
  Widest_texts widest(daybook_column_count);
  for (long column : {account_column, contra_column}) {
    // Known also where no row names an account: as wide as its heading.
    widest[static_cast<std::size_t>(column)].texts.emplace_back();
    // A long daybook names few accounts: each is measured once.
    std::unordered_set<std::u8string_view> named;
    // The set holds views of the cells' texts, so the rows must not change while the loop runs.
    for (long row : all_rows())
      if (auto const account = friendly_text(row, column); !account.empty() && named.insert(account).second)
        widest[static_cast<std::size_t>(column)].texts.emplace_back(account);
  }
  // The texts mostly differ: only the longest are measured, as far as they
  // can matter beside the accounts.
  widest[static_cast<std::size_t>(text_column)].longest.push_back([this](std::size_t n) {
    return longest_of(n, [this](auto const& offer) {
      for (long row : all_rows()) offer(friendly_text(row, text_column));
    });
  });
  size_columns_to(widest);
  // The widths now match the rows as they stand. Later calls of updated() judge from these two
  // whether a full measure is needed again.
  narrower = false;
  rows_measured = rows();
}

void Daybook_table::grow_columns(std::vector<std::size_t> const& rows_changed)
{
  for (long column : {text_column, account_column, contra_column}) {
    std::vector<std::u8string> texts;
    for (auto const r : rows_changed) {
      long const row = static_cast<long>(r);
      // A row changed and then deleted, as clear_selection can do, is still on the list but has
      // nothing to measure.
      if (row >= rows()) continue;
      if (auto const text = friendly_text(row, column); !text.empty()) texts.emplace_back(text);
    }
    if (!texts.empty()) grow_column_to(column, texts);
  }
  // Keeps the count in step as rows are added, so that a later deletion shows as fewer rows.
  rows_measured = rows();
}

void Daybook_table::note_replaced(long row, long column, std::u8string const& text)
{
  // Once a narrower column is possible the full measure is due anyway, and the other columns are
  // not sized by their contents.
  if (narrower || (column != text_column && !names_an_account(column)) || row < 0 || row >= rows()) return;
  auto const old = friendly_text(row, column);
  // The text that gave its column its width goes: the column may narrow.
  if (!old.empty() && old != text && cell_width_for(std::u8string(old)) >= content_width(column)) narrower = true;
}

// The new row at the end.

void Daybook_table::resulting_cursor_position(long row, long column)
{
  // Remembered ahead of the tests below, so the position is kept for a read-only grid and for
  // cells that get no proposal.
  context.cursor_row = row;
  context.cursor_column = column;
  if (is_read_only() || column != voucher_column || row < 0 || row >= rows()) return;
  // The same conditions as the new_row_cells that takes all rows, tested on the grid itself. The
  // shorter one is called below and does not test them again, so they have to hold here.
  if (!row_is_blank(row) || !all_rows_below_are_blank(row) || !all_rows_above_are_nonblank(row)) return;
  std::optional<Daybook_entry> above;
  if (row > 0) above = row_at(row - 1, false);
  auto const writes = new_row_cells(book, above ? &*above : nullptr, static_cast<std::size_t>(row),
                                    get_daybook_balance(), context.suggest_contra_account);
  if (writes.empty()) return;
  // A proposal alone changes nothing the user typed: a daybook only looked
  // at is not stored, which would give the book a new identity and backup.
  bool const typed = dirty;
  write_cells(writes, 0);
  // Lets the balances and widths take in the proposed cells. It also sets dirty, which is why the
  // earlier value is put back afterwards.
  updated();
  clear_data_changed();
  dirty = typed;
}

Transaction_number Daybook_table::step_up_to_unused_transaction_number(Transaction_number number) const
{
  // The namespace is needed: inside the class the plain name finds this member and hides the free
  // function.
  return quorix::step_up_to_unused_transaction_number(book.cget_journal(), number);
}

// Colours, menu and drops.

Colour_set Daybook_table::determine_cell_colour(long row, long column, bool is_cursor, bool is_selected,
                                                Table_display_element const& element)
{
  auto colours = Expanding_input_table::determine_cell_colour(row, column, is_cursor, is_selected, element);
  auto const& list = look_and_feel.colours;
  if (column == text_column) {
    // The text cell is highlighted when the row's voucher number is valid and the book's daybook
    // vouchers hold at least one for it.
    Transaction_number const number(get_canonical(row, voucher_column, true));
    if (number.is_valid() &&
        book.cget_daybook_vouchers().number_vouchers_for_transaction(Transaction_or_invoice_number(number)) != 0)
      return list.highlight;
  } else if (column == date_column && colours == list.normal && element.valid) {
    // A date after today is shown reversed, but just where the base class chose the normal
    // colours, so a cell it coloured otherwise keeps that look.
    if (Simple_date(element.canonical, Simple_date::nothrow) > Simple_date::today()) return list.normal.reversed();
  }
  return colours;
}

Popup_menu Daybook_table::build_context_menu(rc_pair position, Selection selection)
{
  Popup_menu menu;
  // The account item and its divider go above the entries of the base class.
  if (is_single_account_cell(selection)) menu.push_back(show_account_item).add_divider();
  menu += Expanding_input_table::build_context_menu(position, selection);
  return menu;
}

void Daybook_table::show_account()
{
  auto const selection = get_selected_area();
  // The selection is tested again because this runs as an action of its own, and the callback may
  // be empty.
  if (!is_single_account_cell(selection) || !show_specific_account) return;
  auto const* const named = find_account_in_cell(
      book.cget_layout(), get_display_data(selection.row_top(), selection.col_left(), false).canonical);
  if (!named) return;
  // Copied out before posting: the pointer is good as long as the chart is unchanged, and the
  // posted call runs later. The lambda captures no this for the same reason.
  auto const account = named->get_account_number();
  // Showing the account sheet removes this grid: only after its event.
  Extended_dispatcher::post([show = show_specific_account, account] { show(account); });
}

void Daybook_table::set_file_drop_callback(std::function<void()> callback)
{
  file_drop_callback = std::move(callback);
  // An empty callback turns file drops off again.
  set_accept_file_drops(static_cast<bool>(file_drop_callback));
}

// Hands the last drop over and leaves an empty one, so a second call does not give the same files
// again.
Daybook_table::filedrop Daybook_table::get_filedrop() { return std::exchange(drop, {}); }

void Daybook_table::file_drop(std::vector<std::filesystem::path>&& files)
{
  if (!file_drop_callback) return;
  auto const where = mouse_where();
  // Reset first, so a drop outside the rows does not inherit the voucher number of an earlier one.
  drop.transaction_number = Transaction_number();
  if ((where.is_cell() || where.is_row_header()) && where.row < rows())
    drop.transaction_number = Transaction_number(get_canonical(where.row, voucher_column, true));
  drop.files = std::move(files);
  // Called when number and files are both in place, so that get_filedrop can be called from inside
  // it.
  file_drop_callback();
  redraw();
}

// Keys.

std::vector<Daybook_entry> Daybook_table::rows_up_to(long row, long first, bool raw) const
{
  // Both ends are included: row 5 with first 4 gives two entries, and entry 0 is row first.
  std::vector<Daybook_entry> entries;
  for (long r = first; r <= row; ++r) entries.push_back(row_at(r, raw));
  return entries;
}

int Daybook_table::handle_keyboard_event()
{
  try {
    if (is_read_only()) return Expanding_input_table::handle_keyboard_event();
    int const key = Fl::event_key();
    int const state = Fl::event_state();
    auto const cursor = get_cursor_position();
    // Function keys with Alt or the command key, and keys pressed while no cell has the cursor, go
    // to the base class. Undo is tested inside, so it works without a cursor too.
    if ((state & (FL_ALT | FL_COMMAND)) != 0 || cursor.row < 0 || cursor.column < 0) {
      if ((state & FL_COMMAND) != 0 && key == 'z') {
        undo_changes();
        return 1;
      }
      return Expanding_input_table::handle_keyboard_event();
    }
    if (key >= FL_F + 5 && key <= FL_F + 7) return function_key(key, (state & FL_SHIFT) != 0, cursor);
    return Expanding_input_table::handle_keyboard_event();
  } catch (std::exception const& e) {
    internal_error("daybook_table::handle_keyboard_event()", e.what());
  }
}

int Daybook_table::function_key(int key, bool shift, rc_pair cursor)
{
  long const row = cursor.row;
  auto const column = static_cast<Daybook_column>(cursor.column);
  // F5 needs no more than the row and the one above it, so row numbers are counted from here: for
  // row 5 first is 4 and the row itself is 1. In row 0 both are 0.
  long const first = row > 0 ? row - 1 : 0;
  std::vector<Cell_write> writes;
  if (key == FL_F + 5) {
    // What is being typed into the cell does not count yet.
    writes = step_cells(rows_up_to(row, first, false), static_cast<std::size_t>(row - first), column, shift ? -1 : 1);
    // With nothing to write the editor is left open. Otherwise it closes before the write, so its
    // text is not stored over the new value.
    if (!writes.empty()) end_editing(false);
  } else if (key == FL_F + 7) {
    // Here the typed text does count: the edit ends before the row is read.
    end_editing(false);
    writes = swap_debit_and_credit_cells(rows_up_to(row, row, true), 0);
    // The row was handed over alone as row 0. Its writes are moved to the numbering from first
    // that write_cells uses below: for row 5 that is 1, and 4 + 1 gives 5 again.
    for (auto& write : writes) write.row = static_cast<std::size_t>(row - first);
  } else if (row > 0) {
    end_editing(false);
    // Read after the edit has ended, so the area belongs to the grid as it is now. Its four edges
    // are inclusive grid positions.
    auto const s = get_selected_area();
    Cell_area const area{static_cast<std::size_t>(s.row_top()), static_cast<std::size_t>(s.row_bottom()),
                         static_cast<Daybook_column>(s.col_left()), static_cast<Daybook_column>(s.col_right())};
    auto const rows = rows_up_to(row, 0, true);
    writes = shift ? copy_crosswise_from_above_cells(rows, static_cast<std::size_t>(row), area)
                   : copy_from_above_cells(rows, static_cast<std::size_t>(row), area);
    // All rows from 0 were handed over, so the writes carry grid rows and need no offset.
    write_cells(writes, 0);
    return 1;
  }
  // F6 in the first row has nothing above to copy and arrives here with no writes; the key still
  // counts as handled.
  write_cells(writes, first);
  return 1;
}

void Daybook_table::undo_changes()
{
  // A cell being typed into counts as a change not yet seen by updated().
  bool const typing = end_editing(false);
  // Without changes the daybook is fetched again unasked. With changes, answer 2 alone discards
  // them; any other answer keeps the rows, including the text whose edit was just ended.
  bool const undo = !(dirty || typing) ||
                    user_choice(u8"Kassekladden har ændringer, der ikke er gemt.\n"
                                u8"Vil du fortryde dem og se kassekladden, som den sidst blev gemt?",
                                u8"Nej, behold ændringerne (Esc)", u8"&Fortryd ændringerne", u8"") == 2;
  if (undo) populate_table(book.cget_daybook());
  // The question took the keyboard.
  take_focus();
}

}  // namespace quorix
