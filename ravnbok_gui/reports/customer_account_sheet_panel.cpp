/*
 * Shows one customer's account sheet and passes requests about the posting under the cursor on to
 * the main window. The customer field drives the view: update() reads the customer from it, stores
 * the uuid in the context and fills or empties the table. Buttons and menu items lead to the same
 * two handlers, which both go through post(). The table knows nothing of the requests; it holds
 * only copies of the panel's actions.
 */
#include "ravnbok_gui/reports/customer_account_sheet_panel.hpp"

#include <utility>

#include <FL/Enumerations.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/table_columns.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr char8_t const* show_transactions_label = u8"Vis samhørende &posteringer";
constexpr char8_t const* show_vouchers_label = u8"Vis &bilagsfiler";

}  // namespace

// The menu items are given the addresses of the table's own copies of the actions, so those
// members must stay declared before the items.
Customer_account_sheet_table::Customer_account_sheet_table(int x, int y, int w, int h, Book const& book_,
                                                           std::function<void()> show_transactions_action_,
                                                           std::function<void()> show_vouchers_action_)
    : General_display_table(x, y, w, h, static_cast<long>(customer_account_sheet_columns().size()), row_select),
      book(book_),
      show_transactions_action(std::move(show_transactions_action_)),
      show_vouchers_action(std::move(show_vouchers_action_)),
      show_transactions_item(as_charptr(show_transactions_label), &show_transactions_action),
      show_vouchers_item(as_charptr(show_vouchers_label), &show_vouchers_action)
{
  row_header(0);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  set_columns(*this, customer_account_sheet_columns());
  // The text takes the spare width.
  set_auto_fit_column(2);
}

void Customer_account_sheet_table::update(Customer const& customer)
{
  show_rows(customer_account_sheet_row_source(book, customer_account_sheet_lines(book, customer)));
  fit_columns();
}

Transaction_or_invoice_number Customer_account_sheet_table::get_selected_transaction_number() const
{
  // The bounds test also covers an empty table, where no row can be read. The number comes from
  // the voucher column, whichever column the cursor is in.
  auto const cursor = get_cursor_position();
  if (cursor.row < 0 || cursor.row >= rows() || cursor.column < 0 || cursor.column >= columns()) return {};
  return Transaction_or_invoice_number(get_canonical(cursor.row, voucher_column, true));
}

Popup_menu Customer_account_sheet_table::build_context_menu(rc_pair, Selection)
{
  // An item is offered only when its action is set; the two copy items are always there. The
  // selection is not used: the handlers go by the cursor.
  Popup_menu menu;
  if (show_transactions_action) menu.push_back(show_transactions_item);
  if (show_vouchers_action) menu.push_back(show_vouchers_item);
  menu.add_divider();
  return menu.push_back(copy_item).push_back(copy_all_item);
}

Customer_account_sheet_panel::Customer_account_sheet_panel(Customer_account_sheet_requests requests_,
                                                           Book const& book_, Customer_account_sheet_context& context_)
    : requests(std::move(requests_)),
      book(book_),
      context(context_),
      update_action([this] { update(); }),
      show_transactions_action([this] { show_transactions_handler(); }),
      show_vouchers_action([this] { show_vouchers_handler(); })
{
  logging::Log_trace() << "Customer_account_sheet_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const control_area = look_and_feel.button_area_height;
  // The table copies the two actions, while the buttons below get pointers to the panel's members.
  table = factory.create<Customer_account_sheet_table>(inner.x, inner.y, inner.w, inner.h - control_area, book,
                                                        show_transactions_action, show_vouchers_action);
  auto const controls = factory.create<Control_rows>(inner.x, inner.y + inner.h - control_area, inner.w, control_area);
  place_controls_below(controls);
  Place place(controls.get());
  auto const customer_label = factory.create<Label>(&place, factory.narrow(), factory.bh(), u8"Kunde:");
  customer_field = factory.create<Customer_display_and_input>(&place, factory.text(), factory.bh(), book, &update_action);
  controls->keep_together(customer_label, customer_field);
  place.next_line();
  factory.create<Button>(&place, factory.wide(), factory.bh(), show_transactions_label, &show_transactions_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), show_vouchers_label, &show_vouchers_action);
  place.next_line();
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), hint_label);
  // Has no size and no text: it is there to tie the Enter key to update_action.
  factory.create<Active_label>(&place, 0, 0, u8"", &update_action, FL_Enter);
  controls->end();
  resizable(table);
  end();
  resize_to_fit_parent();

  auto const& customers = book.cget_customers();
  // Without a remembered customer the sheet opens on the first one; with no customers in the book
  // the uuid stays empty.
  if (context.customer_uuid.empty() && !customers.empty()) context.customer_uuid = customers.front().internal_uuid;
  // The field is filled with the name, and update() then reads the customer back from the field,
  // so the field must be set first.
  customer_field->set_value(customers.from_uuid(context.customer_uuid).name);
  customer_field->take_focus();
  update();
}

Customer_account_sheet_panel::~Customer_account_sheet_panel() = default;

void Customer_account_sheet_panel::update()
{
  auto const customer = customer_field->get_interpreted_value();
  // Stored before the validity test, so the context follows the field also when it names no
  // customer.
  context.customer_uuid = customer.internal_uuid;
  general_callbacks::auto_colour(customer_field);
  if (customer.is_valid()) {
    table->clear_print_headings();
    table->add_print_heading(composer() << "Kundekonto: " << customer.name);
    table->add_print_heading(book.get_book_name());
    table->update(customer);
    table->take_focus();
  } else {
    // Rows and print headings go together, so that the former customer's sheet is neither shown
    // nor printed while the field names nobody. The focus goes to the field for a new try, whereas
    // a valid customer sends it to the table.
    table->delete_all();
    table->clear_print_headings();
    customer_field->take_focus();
  }
}

void Customer_account_sheet_panel::post(std::function<void(Transaction_or_invoice_number)> const& request)
{
  // Does nothing when the cursor is on no voucher or the main window has set no callback. The
  // number is read now and the request copied into the lambda, because it runs after the current
  // event and replaces this view.
  auto const number = table->get_selected_transaction_number();
  if (!number.is_valid() || !request) return;
  Extended_dispatcher::post([request, number] { request(number); });
}

void Customer_account_sheet_panel::show_transactions_handler() { post(requests.show_journal); }

void Customer_account_sheet_panel::show_vouchers_handler() { post(requests.show_vouchers); }

void Customer_account_sheet_panel::print() const { table->print(); }

}  // namespace quorix
