/*
 * Fills a grid with one row per account and tells which accounts the user has picked. The
 * constructor describes the columns, then populate() sizes them, hands over the account numbers
 * with a function that formats a row from its number, and places the cursor. Cursor moves go back
 * to the caller's context through resulting_cursor_position(). Drawing, context and results all
 * find a row's account through account_of_row(), which reads the account column, so that column
 * must keep holding the number.
 */
#include "ravnbok_gui_base/account_selection_table.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/account_type.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {
namespace {

using Style = Account_selection_table_base::Style;

// Must agree with the cells account_row() fills and the columns the constructor describes: five
// basic ones, three more for any account, and a ninth for the balance.
long column_count(Style style)
{
  switch (style) {
  case Style::select_any_account_with_balance:
    return 9;
  case Style::select_any_account:
    return 8;
  default:
    return 5;
  }
}

// The cells must number at least column_count(style) and arrive blank: cells 5 and 6 are written
// only for accounts they apply to, so an older text would stay in them.
void account_row(Account_description const& a, Style style, Book const* book, std::vector<Plain_text_cell>& cells)
{
  cells[0].text = a.get_account_number().to_u8string();
  cells[1].text = a.get_account_name();
  cells[2].text = to_u8string(a.get_account_type(), true);
  cells[3].text = a.get_shortcut();
  cells[4].text = a.get_vat_code();
  if (style == Style::select_any_account || style == Style::select_any_account_with_balance) {
    if (a.is_sum_account()) cells[5].text = a.get_sum_from().to_u8string();
    if (a.get_display_balance_in_daybook()) cells[6].text = u8"Ja";
    cells[7].text = a.erst_account_number_mapping().to_u8string();
  }
  // The one use of the book, which is why it may be null in the other styles.
  if (style == Style::select_any_account_with_balance) cells[8].text = book->get_balance(a.get_account_number()).to_u8string();
}

}  // namespace

// The column count is taken from p.style because the base is built before the member style is set.
Account_selection_table_base::Account_selection_table_base(int x, int y, int w, int h, parameter_type p,
                                                           Expanding_input_table::Style table_style)
    : Selection_table_base(x, y, w, h, static_cast<int>(column_count(p.style)), table_style),
      layout(p.layout),
      style(p.style),
      context(p.context),
      bookptr(p.bookptr)
{
  oops::precondition(!(style == Style::select_any_account_with_balance && bookptr == nullptr),
                     "Account_selection_table_base",
                     "! ( style == Style::select_any_account_with_balance && bookptr == nullptr )");
  oops::precondition(layout != nullptr && context != nullptr, "Account_selection_table_base",
                     "layout != nullptr && context != nullptr");
  logging::Log_debug() << "Account_selection_table_base" << " ctor entry, focus_account "
                       << context->focus_account.to_string() << ", highlight " << p.highlight.to_string();
  // Setting up the grid may move the cursor, and a move overwrites the context through
  // resulting_cursor_position(). The caller's account is therefore set aside here and put back
  // before populate() reads it.
  auto const remembered = *context;
  set_list_grid(true);
  auto const& width = look_and_feel.field_width;
  set_column_data(0, u8"", u8"konto", FL_ALIGN_RIGHT, width.account, nullptr, 0);
  set_column_data(1, u8"", u8"navn", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(2, u8"", u8"type", FL_ALIGN_LEFT, width.account_type, nullptr, 0);
  set_column_data(3, u8"", u8"genvej(e)", FL_ALIGN_LEFT, width.shortcut, nullptr, 0);
  set_column_data(4, u8"moms-", u8"kode", FL_ALIGN_LEFT, width.vat_code, nullptr, 0);
  if (columns() > 5) {
    set_column_data(5, u8"sum-", u8"fra", FL_ALIGN_RIGHT, width.account_number, nullptr, 0);
    set_column_data(6, u8"saldo-", u8"visning", FL_ALIGN_CENTER, width.balance_display, nullptr, 0);
    set_column_data(7, u8"ERST-", u8"konto", FL_ALIGN_RIGHT, width.account_number, nullptr, 0);
  }
  if (columns() > 8) set_column_data(8, u8"saldo", u8"", FL_ALIGN_RIGHT, width.balance, nullptr, 0);
  set_auto_fit_column(name_column);
  // Only the names take the spare width: every other column is as wide as
  // the chart's widest text in it.
  set_fixed_column(type_column);
  set_fixed_column(shortcut_column);
  // Accounts are found by the first letter of their names.
  set_letter_select_column(name_column);
  *context = remembered;
  // Comes last, since it measures and fills the columns described above.
  populate(p.highlight);
  logging::Log_debug() << "Account_selection_table_base" << " ctor exit";
}

// The target row is worked out before the rows are shown, because cursor moves overwrite the
// context. With accounts 1000, 1010 and 2000, a highlight of 1005 gives row 1, the first number
// not below it. A highlight of 3000 gives no target and leaves the cursor at home: a valid
// highlight rules out the context's account even when nothing matches.
void Account_selection_table_base::populate(Account_number highlight)
{
  logging::Log_debug() << "Account_selection_table::populate( " << highlight.to_string() << " ), focus_account "
                       << context->focus_account.to_string();
  auto const focus = context->focus_account;
  auto const& accounts = layout->cget_account_descriptions();
  std::vector<Account_number> chart;
  chart.reserve(accounts.size());
  long target = -1;
  for (auto const& [number, account] : accounts) {
    // The first match stands; later accounts are also not below the wanted number and would push
    // the target to the end.
    if (target < 0) {
      if (highlight.is_valid()) {
        if (number >= highlight) target = static_cast<long>(chart.size());
      } else if (focus.is_valid() && number >= focus) {
        target = static_cast<long>(chart.size());
      }
    }
    chart.push_back(number);
  }
  size_columns_to_chart();
  // By number: a change of the chart may come before the rows are shown anew.
  show_rows(formatted_rows(std::move(chart), [layout = layout, style = style, book = bookptr](
                                                 Account_number number, std::vector<Plain_text_cell>& cells) {
    auto const& accounts = layout->cget_account_descriptions();
    // An account removed from the chart since leaves its row's cells as they were handed in. The
    // function holds copies of the layout pointer, style and book pointer, not the table itself.
    if (auto const account = accounts.find(number); account != accounts.end())
      account_row(account->second, style, book, cells);
  }));
  fit_columns();
  // Gives the cursor a defined place for when there is no target.
  cursor_home();
  if (target >= 0) cursor_to(target, 0);
}

void Account_selection_table_base::size_columns_to_chart()
{
  // Every text but the balances, which the balance column is wide enough
  // for: a balance costs a sum over the account's entries.
  auto const measured = std::min<long>(columns(), 8);
  // Fills the same first eight cells without asking the book for a balance.
  auto const without_balance = style == Style::select_any_account_with_balance ? Style::select_any_account : style;
  // Sets, so that a text shared by many accounts, such as a type or VAT code, is measured once.
  std::vector<std::set<std::u8string>> texts(static_cast<std::size_t>(measured));
  std::vector<Plain_text_cell> cells(static_cast<std::size_t>(columns()));
  for (auto const& [number, account] : layout->cget_account_descriptions()) {
    // Needed for each account: account_row() skips cells that do not apply, and the strings moved
    // from below have no promised content.
    for (auto& cell : cells) cell.text.clear();
    account_row(account, without_balance, bookptr, cells);
    for (std::size_t c = 0; c < texts.size(); ++c) texts[c].insert(std::move(cells[c].text));
  }
  for (long c = 0; c < measured; ++c) {
    auto const& column = texts[static_cast<std::size_t>(c)];
    size_column_to(c, std::vector<std::u8string>(column.begin(), column.end()));
  }
}

// Says nothing of whether the account exists: in the two styles for any account it is true even
// for a description that is not valid, so the results test validity as well.
bool Account_selection_table_base::account_is_selectable(Account_description const& a) const
{
  return style == Style::select_any_account || style == Style::select_any_account_with_balance ||
         a.is_proper_account();
}

bool Account_selection_table_base::account_is_selectable(Account_number n) const
{
  return account_is_selectable(layout->get_account_description(n));
}

Account_number Account_selection_table_base::account_of_row(long row) const
{
  // Checked before the cell is read, since the cursor may be on no row, as in an empty table.
  if (row < 0 || row >= rows()) return {};
  return Account_number(get_canonical(row, account_column, true));
}

// A row outside the table stores an invalid number, so the next list opened with this context
// starts at home.
void Account_selection_table_base::resulting_cursor_position(long row, long)
{
  context->focus_account = account_of_row(row);
}

void Account_selection_table_base::draw_non_edit_cell(long row, long column, int x, int y, int w, int h)
{
  // An error is reported here rather than let out into the drawing code that called.
  try {
    auto const element = get_display_data(row, column, false);
    auto const account = layout->get_account_description(account_of_row(row));
    bool const selectable = account_is_selectable(account);
    // Headings keep their names so the chart keeps its shape; sums are blank.
    std::u8string text;
    if (selectable || (account.is_text_account() && column == name_column)) text = element.friendly;
    draw_selection_cell(row, column, x, y, w, h, selectable, text);
  } catch (std::exception const& e) {
    internal_error("Account_selection_table_base::draw_non_edit_cell", e.what());
  }
}

Account_selection_table::Account_selection_table(int x, int y, int w, int h, parameter_type p)
    : Account_selection_table_base(x, y, w, h, p, row_select)
{
}

Account_number Account_selection_table::get_result() const
{
  // The cursor's own row: before the first key the context may still hold
  // an account the cursor was never on.
  auto const account = account_of_row(get_cursor_position().row);
  // In the style for proper accounts, a cursor on a heading or sum gives no account, and
  // has_result() is then false.
  return account.is_valid() && account_is_selectable(account) ? account : Account_number();
}

bool Account_selection_table::has_result() const { return get_result().is_valid(); }

Multi_account_selection_table::Multi_account_selection_table(int x, int y, int w, int h, parameter_type p)
    : Account_selection_table_base(x, y, w, h, p, multi_row_select)
{
}

// Rows that may not be picked are passed over: a selection of one heading and two proper accounts
// gives two results in the style for proper accounts, so the size can be less than the number of
// rows selected.
std::vector<Account_description> Multi_account_selection_table::get_result() const
{
  std::vector<Account_description> result;
  auto const s = get_selected_area();
  for (long r : s.row_range()) {
    auto account = layout->get_account_description(account_of_row(r));
    if (account.is_valid() && account_is_selectable(account)) result.push_back(std::move(account));
  }
  return result;
}

// Builds the full list to answer, so it cannot disagree with get_result(), at the cost of a lookup
// for each selected row.
bool Multi_account_selection_table::has_result() const { return !get_result().empty(); }

}  // namespace quorix
