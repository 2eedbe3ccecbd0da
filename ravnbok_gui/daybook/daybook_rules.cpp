/*
 * Decides what the daybook grid's cells mean and which values it should be given, working on plain
 * Daybook_entry rows. The cell functions map a column to a field and interpret its text; the row
 * functions trim or extend a list of rows. For a new row, the longer new_row_cells checks that the
 * cursor stands where a proposal belongs and passes the row above to the shorter one, which reads
 * the journal and returns the cells to write. Nothing here writes to the book; repair_cursor alone
 * changes an object it is handed.
 */
#include "ravnbok_gui/daybook/daybook_rules.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "quorix/oops.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"

namespace quorix {

// The reference points into the row and is good as long as the row is. A value outside the
// enumeration falls through the switch to internal_error.
std::u8string const& cell(Daybook_entry const& row, Daybook_column column)
{
  switch (column) {
    case Daybook_column::voucher: return row.voucher;
    case Daybook_column::date: return row.date;
    case Daybook_column::text: return row.text;
    case Daybook_column::account: return row.account;
    case Daybook_column::vat_code: return row.vat_code;
    case Daybook_column::debit: return row.debit;
    case Daybook_column::credit: return row.credit;
    case Daybook_column::contra_account: return row.contra_account;
  }
  internal_error("cell", "ukendt kolonne i kassekladden");
}

std::u8string& cell(Daybook_entry& row, Daybook_column column)
{
  // Casting const away is allowed because the row came in as non-const. It keeps the mapping from
  // column to field in one switch.
  return const_cast<std::u8string&>(cell(std::as_const(row), column));
}

bool is_valid_voucher_cell(std::u8string const& text) { return Transaction_number(text).is_valid(); }

bool is_valid_date_cell(std::u8string const& text) { return Simple_date(text, Simple_date::nothrow).is_valid(); }

Money amount_in_cell(std::u8string const& text)
{
  // Both ways a text can fail to be an amount end in the empty amount, so a half-typed cell does
  // not throw. Other exceptions pass.
  try {
    return Money(std::u8string_view(text));
  } catch (std::invalid_argument const&) {
  } catch (std::range_error const&) {
  }
  return {};
}

Account_description const* find_account_in_cell(Layout const& layout, std::u8string const& text)
{
  return layout.find_account_description(text);
}

Account_description account_in_cell(Layout const& layout, std::u8string const& text)
{
  auto const* account = find_account_in_cell(layout, text);
  return account ? *account : Account_description();
}

std::u8string default_vat_code(Layout const& layout, std::u8string const& account_text)
{
  auto const* account = find_account_in_cell(layout, account_text);
  return account ? account->get_vat_code() : std::u8string();
}

// The number given is itself a candidate: with 7 and 8 used, 7 gives 9. A caller that wants a
// number after a known one passes that number plus one.
Transaction_number step_up_to_unused_transaction_number(Journal const& journal, Transaction_number number)
{
  // Looked up one by one: the set of every used number is built anew on each call.
  while (number.is_valid() && journal.transaction_number_used(Transaction_or_invoice_number(number))) ++number;
  return number;
}

std::vector<Daybook_entry> rows_to_show(std::vector<Daybook_entry> entries)
{
  // An empty list also gets a row, so the result has at least one.
  if (entries.empty() || !entries.back().empty()) entries.emplace_back();
  return entries;
}

void repair_cursor(Daybook_panel_context& context, std::int64_t row_count)
{
  oops::precondition(row_count > 0, "repair_cursor", "row_count > 0");
  // A row out of range resets the column too: with 5 rows, cursor row 9 becomes row 4, column 0. A
  // row in range keeps its column unless that is outside 0 to 7.
  if (context.cursor_row >= row_count) {
    context.cursor_row = row_count - 1;
    context.cursor_column = 0;
  } else if (context.cursor_row < 0) {
    context.cursor_row = 0;
    context.cursor_column = 0;
  } else if (context.cursor_column < 0 || context.cursor_column >= daybook_column_count) {
    context.cursor_column = 0;
  }
}

std::vector<Daybook_entry> daybook_result(std::vector<Daybook_entry> rows, bool drop_insignificant)
{
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Runs after the empty rows are gone. For a filled row, a row with just voucher and date, and an
  // empty row, the result is one row with the flag and two without.
  if (drop_insignificant)
    while (!rows.empty() && !rows.back().is_significant()) rows.pop_back();
  return rows;
}

std::vector<Cell_write> new_row_cells(Book const& book, std::vector<Daybook_entry> const& rows, std::size_t row,
                                      Daybook_column column, Money daybook_balance, bool suggest_contra_account)
{
  if (column != Daybook_column::voucher || row >= rows.size()) return {};
  auto const blank = [](Daybook_entry const& entry) { return entry.empty(); };
  auto const at = rows.begin() + static_cast<std::ptrdiff_t>(row);
  // Blank from this row down and no blank above: a gap higher up means the daybook is still being
  // filled there, and nothing is proposed.
  if (!std::all_of(at, rows.end(), blank) || std::any_of(rows.begin(), at, blank)) return {};
  return new_row_cells(book, row > 0 ? &rows[row - 1] : nullptr, row, daybook_balance, suggest_contra_account);
}

std::vector<Cell_write> new_row_cells(Book const& book, Daybook_entry const* above, std::size_t row,
                                      Money daybook_balance, bool suggest_contra_account)
{
  auto const& journal = book.cget_journal();
  std::u8string date = journal.get_latest_date().is_valid() ? journal.get_latest_date().to_u8string()
                                                             : book.get_date_from().to_u8string();
  auto number = journal.get_latest_transaction_number();
  if (above) {
    // Voucher and date are judged separately: a row above with a valid date but an unreadable
    // voucher gives its date, while the number stays the journal's latest.
    if (is_valid_voucher_cell(above->voucher)) number = Transaction_number(above->voucher);
    if (Simple_date const above_date(above->date, Simple_date::nothrow); above_date.is_valid())
      date = above_date.to_u8string();
  }
  // With 14 above, a balanced daybook proposes 15, or the next number the journal has not used;
  // with an amount outstanding it proposes 14 again. The lowest number is taken without a look in
  // the journal.
  if (!number.is_valid())
    number = Transaction_number::lowest_valid();
  else if (daybook_balance.is_null())
    number = step_up_to_unused_transaction_number(journal, number + 1);

  std::vector<Cell_write> writes{{row, Daybook_column::voucher, number.to_u8string()},
                                 {row, Daybook_column::date, date}};
  if (suggest_contra_account && above) writes.push_back({row, Daybook_column::contra_account, above->contra_account});
  return writes;
}

std::u8string attached_file_line(std::filesystem::path const& file, Transaction_number number)
{
  // The file's name alone is shown, without its folders.
  auto line = u8"\"" + file.filename().u8string() + u8"\" tilføjet ";
  if (number.is_valid()) return line + u8"til bilag " + number.to_u8string() + u8"\n";
  return line + u8" uden bilagsnummer\n";
}

}  // namespace quorix
