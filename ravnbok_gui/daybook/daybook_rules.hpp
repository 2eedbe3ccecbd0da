// The daybook grid's rules that need no display: the eight cells of a row,
// how a cell names an account, what a new row at the end is given, where the
// remembered cursor lands and which rows the grid hands on. The grid widget
// calls them with its rows as Daybook_entry values, one text per cell, and
// writes the Cell_write values they return through its own cell logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/daybook_entry.hpp"

namespace quorix {

class Book;
class Journal;
class Layout;
struct Daybook_panel_context;

// The grid's columns, in the order of a Daybook_entry's fields.
enum class Daybook_column { voucher, date, text, account, vat_code, debit, credit, contra_account };
inline constexpr int daybook_column_count = 8;

std::u8string const& cell(Daybook_entry const& row, Daybook_column column);
std::u8string& cell(Daybook_entry& row, Daybook_column column);

struct Cell_write {
  std::size_t row = 0;
  Daybook_column column = Daybook_column::voucher;
  std::u8string text;

  friend bool operator==(Cell_write const&, Cell_write const&) = default;
};

// What a valid cell holds, as its field reads it; nothing for any other text.
bool is_valid_voucher_cell(std::u8string const& text);
bool is_valid_date_cell(std::u8string const& text);
// The empty amount for an empty or unreadable cell.
Money amount_in_cell(std::u8string const& text);

// The account a cell names. A field stores the number of the account typed,
// so a text of digits is that number first: a name or shortcut made of
// another account's digits must not take its place. Other text is a name
// or shortcut, as the daybook check reads it. Null when it names none; the
// pointer lives as long as the chart is not changed.
Account_description const* find_account_in_cell(Layout const& layout, std::u8string const& text);
// A copy; the invalid description when the text names no account.
Account_description account_in_cell(Layout const& layout, std::u8string const& text);

// The code a row's VAT cell takes when its account cell takes this text: the
// account's own code, empty when it has none or the text names no account.
std::u8string default_vat_code(Layout const& layout, std::u8string const& account_text);

// The first voucher number from `number` upward that the journal does not
// use (voucher and invoice numbers alike; the daybook's own rows do not
// count). An invalid number stays invalid; the search ends invalid past the
// highest number.
Transaction_number step_up_to_unused_transaction_number(Journal const& journal, Transaction_number number);

// The entries as the grid shows them: ending with an empty row to type into,
// unless the last one is empty already.
std::vector<Daybook_entry> rows_to_show(std::vector<Daybook_entry> entries);

// Puts the remembered cursor on a cell of a grid of row_count rows (at least
// one): below the last row it goes to the last row's first cell, above the
// first to the first cell; a column outside the grid becomes the first.
void repair_cursor(Daybook_panel_context& context, std::int64_t row_count);

// The rows the grid hands on: without the empty rows at the end, and with
// drop_insignificant also without the rows at the end that hold no more than
// a voucher number and a date. Empty rows inside the daybook stay, so a
// check's line number is the row's number plus one.
std::vector<Daybook_entry> daybook_result(std::vector<Daybook_entry> rows, bool drop_insignificant);

// When the cursor stands on the voucher cell of the first blank row at the
// end, below rows that are all filled in: the voucher number and date the row
// is given, and the bank or cash account of the row above when suggested.
// The number is the one above (or the journal's last) stepped to the next
// unused one while the daybook balances, kept while it does not, so an
// unbalanced voucher goes on; 1 when there is none. The date is the row
// above's, else the journal's latest, else the period's first day. Nothing
// for any other cell.
std::vector<Cell_write> new_row_cells(Book const& book, std::vector<Daybook_entry> const& rows, std::size_t row,
                                      Daybook_column column, Money daybook_balance, bool suggest_contra_account);
// The same for a row already known to be that row, with the row above it
// (null for the first row): a long grid need not hand over all its rows.
std::vector<Cell_write> new_row_cells(Book const& book, Daybook_entry const* above, std::size_t row,
                                      Money daybook_balance, bool suggest_contra_account);

// A line of the report on files dropped on the grid: the file's name in
// quotes, " tilføjet " and the voucher it went to, or " uden bilagsnummer".
std::u8string attached_file_line(std::filesystem::path const& file, Transaction_number number);

}  // namespace quorix
