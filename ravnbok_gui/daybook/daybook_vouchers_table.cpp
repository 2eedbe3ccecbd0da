/*
 * Fills a grid with one row per stored voucher file and carries edits, deletions and dropped files
 * through to the store. The records vector runs parallel to the rows: update_table refills both,
 * and the handlers find a row's file by its index there. Typed changes pass through updated, which
 * compares each row with its record and sends the differences to the store; a refusal by the store
 * ends in a full refill. An open edit is finished before the rows are refilled or a selection is
 * read, and the updating and applying flags keep updated from running inside a refill or inside
 * itself.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_table.hpp"

#include <exception>
#include <utility>
#include <vector>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue_common.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The grid counts rows from 0 and the user from 1, so row 0 is told as "Linje 1".
std::u8string line_context(long row) { return u8"Linje " + to_u8string(row + 1); }

Popup_menu_item item(char8_t const* label, std::function<void()>* action)
{
  return Popup_menu_item(as_charptr(label), action);
}

}  // namespace

// Members are built in the order the class declares them, so the std::function members exist
// before the menu items take their addresses. The base is built before the fixed_number member,
// which is why the column count is chosen from the parameter.
Daybook_vouchers_table::Daybook_vouchers_table(int x, int y, int w, int h, Book& book_, Daybook_vouchers* store_,
                                               Transaction_or_invoice_number fixed_number_,
                                               std::function<void()> show_action_)
    : Expanding_input_table(x, y, w, h,
                            fixed_number_.is_valid() ? number_columns_fixed_transaction : number_columns_normal,
                            fixed_input),
      book(book_),
      store(store_),
      files(book_, store_),
      fixed_number(fixed_number_),
      show_action(std::move(show_action_)),
      edit_number_action([this] { edit_transaction_number_handler(); }),
      rename_action([this] { rename_file_handler(); }),
      delete_action([this] { delete_selected_files_handler(); }),
      show_item(item(u8"&Vis fil", &show_action)),
      edit_number_item(item(u8"&Ret bilagsnummer", &edit_number_action)),
      rename_item(item(u8"Om&døb fil", &rename_action)),
      delete_item(item(u8"Sle&t fil", &delete_action)),
      delete_selected_item(item(u8"Sle&t valgte filer", &delete_action))
{
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  auto const& width = look_and_feel.field_width;
  // Columns are numbered as they are made. With a number column the order is number 0, name 1,
  // type 2; with a valid fixed number it is name 0, type 1, and number_column stays -1, which
  // has_number_column tests.
  long column = 0;
  if (!fixed_number.is_valid()) {
    number_column = column++;
    auto const editor = add_widget<interpreted_input_field<Transaction_or_invoice_number>>();
    set_column_data(number_column, u8"bilags-", u8"nummer", FL_ALIGN_RIGHT, width.voucher_number, editor, 0);
  }
  name_column = column++;
  type_column = column++;
  set_column_data(name_column, u8"filnavn", u8"", FL_ALIGN_LEFT, width.text, add_widget<any_input_field>(), 0);
  // The type gets no editor: the user renames the stem only, and apply_name_edit puts the record's
  // own extension back.
  set_column_data(type_column, u8"filtype", u8"", FL_ALIGN_LEFT, width.file_type, nullptr, 0);
  set_auto_fit_column(name_column);
  set_accept_file_drops(true);
  // The first fill waits until number_column is settled, since that decides whether a row is made
  // with a number cell.
  update_table();
}

Daybook_vouchers_table::~Daybook_vouchers_table() = default;

// Row indexes and references into records taken before this call must not be used after it, as
// both are built anew.
void Daybook_vouchers_table::update_table()
{
  logging::Log_debug() << "Daybook_vouchers_table::update_table() entry";
  // A name or number being typed reaches the store before its row goes.
  if (end_editing(false)) updated();
  // Raised only after the open edit is applied, because updated returns at once while it is set.
  // From here on, filling cells cannot be taken for typing.
  updating = true;
  // Lets get_selected see that a refill happened during its own call to updated.
  ++table_fills;
  clear_table_rows();
  records.clear();
  for (auto const& record : files.list()) {
    // One row and one record are added per pass; the lookups by row index rest on this pairing.
    add_row(voucher_file_row(record, has_number_column()));
    records.push_back(record);
  }
  cursor_home();
  // Not while the dialogue is still being built: taking the focus then
  // leaves FLTK without a current group for the dialogue's later widgets.
  if (window() && window()->shown()) take_focus();
  fit_columns();
  redraw();
  updating = false;
}

// Gives records rather than row numbers, so the result can still be used after the rows have been
// refilled.
std::set<Daybook_voucher_record> Daybook_vouchers_table::get_selected()
{
  if (end_editing(false)) {
    // If the count is 4 here and a refused change makes updated refill the grid, it is 5
    // afterwards and the selection is given up.
    auto const fills = table_fills;
    updated();
    clear_data_changed();
    // A refused edit refilled the rows: what was selected is gone.
    if (table_fills != fills) return {};
  }
  std::set<Daybook_voucher_record> selected;
  // Selected rows without a record are passed over: with 3 records, selected rows 1, 2 and 3 give
  // the records of rows 1 and 2.
  for (long row : get_selected_area().row_range())
    if (row < static_cast<long>(records.size())) selected.insert(records[static_cast<std::size_t>(row)]);
  return selected;
}

void Daybook_vouchers_table::delete_selected_files_handler()
{
  // Through get_selected: an edit left open on a deleted row would later be
  // applied to a file that is gone.
  auto const selected = get_selected();
  // An empty set, also the one that follows a refused edit, ends here without a question.
  if (!selected.empty()) delete_vouchers(selected);
}

void Daybook_vouchers_table::delete_vouchers(std::set<Daybook_voucher_record> const& doomed)
{
  // Answer 2 is the delete button; with another answer nothing is deleted and only the refill
  // below is done.
  if (user_choice(voucher_deletion_question(doomed), u8"Nej, fortryd (Esc)", u8"Sle&t", u8"") == 2) {
    // Told once the deletions are made, whether or not all of them were.
    std::vector<Daybook_voucher_record> gone;
    // A file already gone is noted and the loop goes on, while an exception ends it. If the second
    // of three files throws, the first stays deleted and the third is not tried.
    for (auto const& record : doomed) {
      try {
        if (files.remove(record) == Daybook_vouchers::Removal::already_gone) gone.push_back(record);
      } catch (std::exception const& e) {
        logging::Log_error() << "Daybook_vouchers_table::delete_vouchers " << record << ": " << e.what();
        alert(u8"Fejl ved sletning af bilagsfil", e);
        break;
      }
    }
    if (!gone.empty()) message(u8"Ravnbok", deleted_outside_text(gone));
  }
  logging::Log_debug() << "done, update table";
  // Done after a cancelled question and a broken-off loop too, so the rows show what the store
  // holds now.
  update_table();
}

// Does nothing when the selection spans several rows, since a number or name is edited for one
// file at a time.
void Daybook_vouchers_table::edit_cell_of_single_row(long column)
{
  auto const selection = get_selected_area();
  if (!selection.is_in_single_row()) return;
  long const row = selection.row_top();
  cursor_to(row, column);
  start_editing(row, column, get_raw(row, column, true));
}

void Daybook_vouchers_table::edit_transaction_number_handler()
{
  // With a fixed number number_column is -1, and there is no cell to open.
  if (has_number_column()) edit_cell_of_single_row(number_column);
}

void Daybook_vouchers_table::rename_file_handler() { edit_cell_of_single_row(name_column); }

bool Daybook_vouchers_table::validate_filename(std::u8string const& name, std::u8string const& context) const
{
  logging::Log_debug() << "validate_filename " << name;
  auto const problem = filename_problem(name);
  if (!problem) return true;
  alert(u8"Problematisk filnavn", filename_problem_text(context, *problem));
  return false;
}

// The files are added one by one under the same fixed number, and the grid is refilled once after
// the last of them.
void Daybook_vouchers_table::file_drop(std::vector<std::filesystem::path>&& dropped)
{
  for (auto const& file : dropped) {
    logging::Log_debug() << "Daybook_vouchers_table::file_drop " << file;
    Daybook_vouchers_dialogue_common::add_daybook_voucher(book, store, fixed_number, file);
  }
  update_table();
}

// One selected row gets the actions on a single file, several rows get deletion only, and
// otherwise the menu stays empty.
Popup_menu Daybook_vouchers_table::build_context_menu(rc_pair, Selection selection)
{
  Popup_menu menu;
  if (selection.is_in_single_row()) {
    menu.push_back(show_item);
    if (has_number_column()) menu.push_back(edit_number_item);
    menu.push_back(rename_item).push_back(delete_item);
  } else if (selection.rows() > 1) {
    menu.push_back(delete_selected_item);
  }
  return menu;
}

// Walks the rows instead of asking which cell was edited: a row that matches its record costs two
// comparisons and no store call. A refusal does not end the walk, so later rows are still applied
// before the refill.
void Daybook_vouchers_table::updated()
{
  // An alert shown below runs events, which may reach the table and ask
  // again for the edit that is being applied.
  if (updating || applying) return;
  applying = true;
  // The flag is lowered on leaving the function, by an exception too. It is still up during the
  // closing update_table, so a call to updated from there returns at once.
  On_scope_exit const applied([this] { applying = false; });
  bool refused = false;
  // Stops at the shorter of rows and records, because each row is compared with its record.
  for (long row = 0; row < rows() && row < static_cast<long>(records.size()); ++row) {
    // The number goes first: when it is changed the record is replaced, and the name edit starts
    // from the new record.
    if (has_number_column() && apply_number_edit(row)) refused = true;
    if (apply_name_edit(row)) refused = true;
  }
  // The rows show the store again, whatever the refused change left in them.
  if (refused) update_table();
}

bool Daybook_vouchers_table::apply_number_edit(long row)
{
  // Held by reference, so that the record the store returns replaces the old one in the row's
  // place.
  auto& record = records[static_cast<std::size_t>(row)];
  auto const typed = typed_voucher_number(get_canonical(row, number_column, true));
  if (same_voucher_number(typed, record.transaction_number)) return false;
  logging::Log_debug() << "Daybook_vouchers_table::updated row " << row << ", number " << record.transaction_number
                       << " -> " << typed;
  try {
    // If change_number throws, the assignment is not reached and the record keeps its old number.
    record = files.change_number(record, typed);
    // The cell is written from the record, so it shows the number in the record's form and not as
    // it was typed.
    set_display_data(row, number_column, record.transaction_number.to_u8string());
    return false;
  } catch (std::exception const& e) {
    logging::Log_error() << "Daybook_vouchers_table::updated " << record << ": " << e.what();
    alert(u8"Fejl ved ændring af bilagsnummer", line_context(row) + u8": " + string_to_u8string(e.what()));
    set_display_data(row, number_column, record.transaction_number.to_u8string());
    return true;
  }
}

// Returns true only when the store refused. An empty or impossible name is put right in its own
// cell and returns false, so it causes no refill.
bool Daybook_vouchers_table::apply_name_edit(long row)
{
  auto& record = records[static_cast<std::size_t>(row)];
  auto const typed = get_canonical(row, name_column, true);
  auto const old_stem = record.original_filename.stem().u8string();
  if (typed == old_stem) return false;
  logging::Log_debug() << "Daybook_vouchers_table::updated row " << row << ", name " << old_stem << " -> " << typed;
  auto const context = line_context(row);
  auto const refuse = [&](std::u8string const& why) {
    alert(u8"Fejl ved ændring af navn", context + u8": " + why);
    set_display_data(row, name_column, old_stem);
  };
  if (typed.empty()) {
    refuse(u8"Navnet må ikke være tomt");
    return false;
  }
  // The user has already been told why by validate_filename, so only the cell is put back here.
  if (!validate_filename(typed, context)) {
    set_display_data(row, name_column, old_stem);
    return false;
  }
  // The cell holds the stem alone: "b" typed for a file named "a.pdf" asks the store for "b.pdf".
  auto const asked = typed + record.original_filename.extension().u8string();
  try {
    record = files.change_name(record, u8path(asked));
  } catch (std::exception const& e) {
    logging::Log_error() << "Daybook_vouchers_table::updated " << record << ": " << e.what();
    refuse(string_to_u8string(e.what()));
    return true;
  }
  auto const recorded = record.original_filename.u8string();
  // The store may record a shorter name than the one asked for; a difference in length, counted in
  // UTF-8 bytes, is what brings up the notice.
  if (recorded.size() != asked.size()) alert(u8"Filnavnet var for langt", shortened_name_text(asked, recorded));
  set_display_data(row, name_column, record.original_filename.stem().u8string());
  return false;
}

bool Daybook_vouchers_table::local_print_handler()
{
  Printable_table_base::print();
  return true;
}

}  // namespace quorix
