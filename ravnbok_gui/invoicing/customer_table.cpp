/*
 * Lists customers with their balances and gives back those in the selected rows. The constructor
 * numbers the columns and fills the table; after that the owner changes its vector of customers
 * and calls update_table, which reads it anew. Row numbers double as indexes into that vector, so
 * the two must stay in step. Select_customer wraps the same table in a dialogue over a sorted copy
 * of the book's customers.
 */
#include "ravnbok_gui/invoicing/customer_table.hpp"

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/customer_balances.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/selection_window.hpp"
#include "ravnbok_gui_base/sort_by_shortcut.hpp"

namespace quorix {
// The menu items are given the addresses of the actions in the member p, not of those in the
// argument p_, which may be gone once the constructor returns.
Customer_table::Customer_table(int x, int y, int w, int h, parameter_type const& p_)
    : Selection_table_base(x, y, w, h, p_.all_columns ? number_columns_all : number_columns_condensed, p_.style),
      p(p_),
      show_item(as_charptr(u8"Vis &kunde"), &p.show_action),
      edit_item(as_charptr(u8"&Redigér kunde"), &p.edit_action),
      delete_item(as_charptr(u8"Slet kunde (DEL)"), FL_Delete, &p.delete_action),
      delete_all_item(as_charptr(u8"Slet valgte kunder (DEL)"), FL_Delete, &p.delete_action),
      show_invoices_item(as_charptr(u8"Vis fak&turaer"), &p.show_invoices_action),
      show_account_item(as_charptr(u8"Vis kundek&onto"), &p.show_account_action)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  auto const& width = look_and_feel.field_width;
  long column = 0;
  // Stores the number of the next free column in the given member. The condensed table defines 0
  // to 4 and leaves address1 and those after it at -1; with all columns the numbers run to 11. The
  // calls must match the column count passed to the base class.
  auto const define = [&](long& index, char8_t const* heading, unsigned alignment, int characters) {
    index = column;
    set_column_data(column++, u8"", heading, alignment, characters, nullptr, 0);
  };
  define(shortcut, u8"genvej", FL_ALIGN_LEFT, width.shortcut);
  define(name, u8"navn", FL_ALIGN_LEFT, width.name);
  define(email, u8"email", FL_ALIGN_LEFT, width.email);
  define(phone, u8"telefon", FL_ALIGN_LEFT, width.phone);
  define(balance, u8"saldo", FL_ALIGN_RIGHT, width.balance);
  if (p.all_columns) {
    define(address1, u8"adresse1", FL_ALIGN_LEFT, width.address);
    define(address2, u8"adresse2", FL_ALIGN_LEFT, width.address);
    define(address3, u8"adresse3", FL_ALIGN_LEFT, width.address);
    define(address4, u8"adresse4", FL_ALIGN_LEFT, width.address);
    define(cvr, u8"cvr", FL_ALIGN_LEFT, width.company_number);
    define(note1, u8"note1", FL_ALIGN_LEFT, width.text);
    define(note2, u8"note2", FL_ALIGN_LEFT, width.text);
  }
  set_auto_fit_column(name);
  set_letter_select_column(shortcut);
  fill();
  if (rows() > 0) cursor_to(0, 0);
}

void Customer_table::update_table(long row)
{
  fill();
  focus_on_row(row);
}

void Customer_table::fill()
{
  Customer_balances balances(*p.book);
  // Read here because balances is moved into the row callback further down.
  auto const [least, most] = balances.range();
  // The texts are measured longest first, only as far as they can change
  // the columns' widths; the balances' bounds are the least and the most.
  Widest_texts widest(static_cast<std::size_t>(columns()));
  // A column that is not in the table has the number -1, which would become a huge index after the
  // cast; such a field is passed over.
  auto const bound = [this, &widest](long column, std::u8string Customer::*field) {
    if (column >= 0) widest[static_cast<std::size_t>(column)].longest.push_back(longest_texts_of(*p.customers, field));
  };
  bound(shortcut, &Customer::shortcut);
  bound(name, &Customer::name);
  bound(email, &Customer::email);
  bound(phone, &Customer::phone);
  bound(address1, &Customer::address1);
  bound(address2, &Customer::address2);
  bound(address3, &Customer::address3);
  bound(address4, &Customer::address4);
  bound(cvr, &Customer::cvr);
  bound(note1, &Customer::note1);
  bound(note2, &Customer::note2);
  // Both ends are needed since the lowest balance can have the longer text, as -1000 has beside
  // 20.
  widest[static_cast<std::size_t>(balance)].texts = {least.to_u8string(true), most.to_u8string(true)};
  // The callback owns the balances, so it does not depend on this method's local variable. All
  // rows filled by it show sums from the same pass over the invoices.
  show_rows(referred_rows(*p.customers, [this, balances = std::move(balances)](Customer const& customer,
                                                                             std::vector<Plain_text_cell>& cells) {
              auto const put = [&cells](long column, std::u8string const& text) {
                if (column >= 0) cells[static_cast<std::size_t>(column)].text = text;
              };
              put(shortcut, customer.shortcut);
              put(name, customer.name);
              put(email, customer.email);
              put(phone, customer.phone);
              put(balance, balances.of(customer.internal_uuid).to_u8string(true));
              put(address1, customer.address1);
              put(address2, customer.address2);
              put(address3, customer.address3);
              put(address4, customer.address4);
              put(cvr, customer.cvr);
              put(note1, customer.note1);
              put(note2, customer.note2);
            }),
            widest);
}

// Gives copies, which stay good when the owner replaces its vector. If the vector is changed or
// sorted without update_table, the selected row numbers pick out other customers than those on the
// screen.
std::vector<Customer> Customer_table::get_result() const
{
  std::vector<Customer> result;
  auto const selection = get_selected_area();
  if (selection.empty()) {
    logging::Log_debug() << "Customer_table::get_result() empty selection";
    return result;
  }
  logging::Log_debug() << "Customer_table::get_result() nonempty selection " << selection.to_string();
  logging::Log_debug() << "rows(): " << rows();
  for (long r : selection.row_range())
    if (r >= 0 && r < static_cast<long>(p.customers->size()))
      result.push_back((*p.customers)[static_cast<std::size_t>(r)]);
  return result;
}

// An action left empty in the parameters drops its item, so the list from Select_customer, which
// sets none, offers no customer actions. With three rows selected, only deletion and copying can
// appear, and in a read-only table only copying.
Popup_menu Customer_table::build_context_menu(rc_pair, Selection selection)
{
  Popup_menu menu;
  if (selection.is_in_single_row()) {
    if (p.show_account_action) menu.push_back(show_account_item);
    if (p.show_invoices_action) menu.push_back(show_invoices_item);
    if (p.show_action) menu.push_back(show_item);
    if (!p.read_only) {
      if (p.edit_action) menu.push_back(edit_item);
      if (p.delete_action) menu.push_back(delete_item);
    }
    menu.add_divider();
    if (using_multi_row_selection()) menu.push_back(select_all_item);
  } else if (!p.read_only && selection.rows() > 1) {
    if (p.delete_action) menu.push_back(delete_all_item);
    menu.add_divider();
  }
  menu.push_back(copy_item);
  // Without multi-row selection there is no item to select all rows before copying, so copying
  // everything gets an item of its own.
  if (!using_multi_row_selection()) menu.push_back(copy_all_item);
  return menu;
}

Customer Select_customer(Book const& book, std::u8string const& title)
{
  auto customers = book.cget_customers().get_all();
  sort_by_shortcut(customers);
  Customer_table::parameter_type p;
  // The table keeps this pointer to the local vector, so the vector must live until run_dialogue
  // returns.
  p.customers = &customers;
  p.book = &book;
  std::vector<Customer> result;
  run_dialogue<Selection_window<Customer_table>>(title, p, result);
  return result.empty() ? Customer() : result.front();
}

}  // namespace quorix
