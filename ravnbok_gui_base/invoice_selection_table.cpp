/*
 * Fills a six-column list from a vector of balances that the table only points to, and turns the
 * cursor's row back into a record by using the row number as an index into that same vector. The
 * vector must therefore outlive the table, and after a change to it update() has to run before
 * rows and records agree again. The context is read for the invoice the cursor should start on;
 * nothing here writes the picked one back. Select_invoice runs the same table inside a dialogue,
 * over a list and a context that live for that call alone.
 */
#include "ravnbok_gui_base/invoice_selection_table.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/selection_window.hpp"

namespace quorix {
Invoice_selection_table::Invoice_selection_table(int x, int y, int w, int h, parameter_type p)
    : Selection_table_base(x, y, w, h, 6, row_select),
      invoices(p.invoices),
      context(p.context),
      vouchers_action(std::move(p.vouchers_action)),
      customer_action(std::move(p.customer_action)),
      customer_account_action(std::move(p.customer_account_action)),
      vouchers_item(as_charptr(u8"Vis &bilag"), &vouchers_action),
      customer_account_item(as_charptr(u8"Vis &kundekonto"), &customer_account_action),
      customer_item(as_charptr(u8"Vis k&unde"), &customer_action)
{
  // Checked before the update() at the end of the constructor, which dereferences both pointers.
  oops::precondition(invoices != nullptr && context != nullptr, "Invoice_selection_table",
                     "invoices != nullptr && context != nullptr");
  set_list_grid(true);
  auto const& width = look_and_feel.field_width;
  set_column_data(number_column, u8"", u8"nummer", FL_ALIGN_RIGHT, width.account_number, nullptr, 0);
  set_column_data(customer_column, u8"", u8"kunde", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(date_column, u8"", u8"dato", FL_ALIGN_RIGHT, width.date, nullptr, 0);
  set_column_data(due_date_column, u8"forfalds-", u8"dato", FL_ALIGN_RIGHT, width.date, nullptr, 0);
  set_column_data(total_column, u8"", u8"total", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_column_data(balance_column, u8"", u8"saldo", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_auto_fit_column(customer_column);
  // Comes last because update() needs the columns set up. An owner that leaves the flag false must
  // call update() itself to get any rows.
  if (p.update_at_once) update();
}

void Invoice_selection_table::update()
{
  long target = 0;
  // An invoice that is not in the list leaves target at 0, so the cursor falls back to the first
  // row; one found at index 7 gives row 7.
  auto const found = std::ranges::find(*invoices, context->selected_invoice, &Invoice_balance::invoice_number);
  if (found != invoices->end()) target = static_cast<long>(found - invoices->begin());
  // The names longest first, measured only as far as they can change the
  // column's width; the numbers', dates' and amounts' bounds are the least
  // and the most.
  Widest_texts widest(static_cast<std::size_t>(columns()));
  // The reference return type matters: with a deduced one the lambda would return a copy, and the
  // bounds assigned below would be lost.
  auto const bound = [&widest](long column) -> Column_bounds& { return widest[static_cast<std::size_t>(column)]; };
  bound(number_column).texts = extreme_texts_of(*invoices, &Invoice_balance::invoice_number);
  bound(customer_column).longest.push_back(longest_texts_of(*invoices, &Invoice_balance::customer_name));
  bound(date_column).texts = extreme_texts_of(*invoices, &Invoice_balance::invoice_date);
  bound(due_date_column).texts = extreme_texts_of(*invoices, &Invoice_balance::due_date);
  bound(total_column).texts = extreme_texts_of(*invoices, &Invoice_balance::total);
  bound(balance_column).texts = extreme_texts_of(*invoices, &Invoice_balance::balance);
  show_rows(referred_rows(*invoices, [this](Invoice_balance const& invoice, std::vector<Plain_text_cell>& cells) {
              auto const put = [&cells](long column, std::u8string text) {
                // Cells are filled by column number, not by the order of the calls. The vector
                // must already hold a slot for the column, since operator[] neither grows it nor
                // checks the index.
                cells[static_cast<std::size_t>(column)].text = std::move(text);
              };
              put(number_column, invoice.invoice_number.to_u8string());
              put(customer_column, invoice.customer_name);
              put(date_column, invoice.invoice_date.iso_u8string());
              put(due_date_column, invoice.due_date.iso_u8string());
              put(total_column, invoice.total.to_u8string(true));
              put(balance_column, invoice.balance.to_u8string(true));
            }),
            widest);
  cursor_home();
  // An empty list has no row 0 to move to, so the cursor stays where cursor_home() put it.
  if (rows() > 0) cursor_to(target, 0);
}

bool Invoice_selection_table::has_result() const
{
  // Tests the row against the rows on display, whereas get_result() tests it against the owner's
  // list; the two agree only while the list keeps the length it had at the last update(). A
  // selection over several rows is no pick.
  auto const selection = get_selected_area();
  return rows() > 0 && selection.is_in_single_row() && selection.current_row() < rows();
}

Invoice_balance Invoice_selection_table::get_result() const
{
  auto const selection = get_selected_area();
  auto const row = selection.current_row();
  // The negative test has to come before the cast to size_t below, which would turn -1 into a huge
  // index. With three invoices rows 0 to 2 pass, while row 3 is logged and answered with an empty
  // record instead of an exception.
  if (!selection.is_in_single_row() || row < 0 || row >= static_cast<long>(invoices->size())) {
    logging::Log_error() << "Invoice_selection_table::get_result, unexpected selection " << selection.to_string();
    return {};
  }
  return (*invoices)[static_cast<std::size_t>(row)];
}

Popup_menu Invoice_selection_table::build_context_menu(rc_pair position, Selection selection)
{
  Popup_menu menu;
  // An empty std::function throws when called, so an entry without an action is left out.
  if (vouchers_action) menu.push_back(vouchers_item);
  if (customer_account_action) menu.push_back(customer_account_item);
  if (customer_action) menu.push_back(customer_item);
  menu.add_divider();
  return menu += Selection_table_base::build_context_menu(position, selection);
}

Invoice_number Select_invoice(Book const& book, std::u8string const& title)
{
  try {
    auto const invoices = book.get_invoice_balance_list();
    for (auto const& invoice : invoices)
      oops::precondition(book.cget_customers().uuid_exists(invoice.customer_uuid), "Select_invoice",
                         "customers.uuid_exists(invoice.customer_uuid)");
    Invoices_panel_context context;
    Invoice_balance result;
    // The final true makes the table fill itself, as nothing here calls its update(). The empty
    // actions leave out the three invoice entries of the menu.
    run_dialogue<Selection_window<Invoice_selection_table>>(
        title, Invoice_selection_table::parameter_type{&book, &invoices, &context, {}, {}, {}, true}, result);
    return result.invoice_number;
  } catch (std::exception const& e) {
    // The exception ends here: the caller gets a default number and learns of the failure only
    // through what the user is shown.
    alert(u8"Faktura kunne ikke vælges", e);
    return {};
  }
}

}  // namespace quorix
