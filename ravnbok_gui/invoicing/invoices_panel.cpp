/*
 * Shows the book's invoices in a table above the controls for order and filter and the buttons
 * that jump to other views. update() is the one path from the controls to the screen: it stores
 * their values in the context, fetches the rows and redraws the table. The constructor sets the
 * controls from the context and then calls it once. The jumps take the chosen row and queue a
 * request, which runs after the current event. On destruction the chosen invoice goes back into
 * the context for the next showing.
 */
#include "ravnbok_gui/invoicing/invoices_panel.hpp"

#include <exception>
#include <utility>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/invoices_panel_model.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The argument type is deduced from the request alone, and stripping the reference turns a string
// passed by reference into a copy. The queued lambda owns copies of both, because the row in the
// caller, and perhaps the panel too, is gone when it runs.
template <typename Argument>
void post(std::function<void(Argument)> const& request, std::remove_cvref_t<Argument> argument)
{
  // An empty request makes the jump do nothing. Calling an empty std::function would throw.
  if (!request) return;
  Extended_dispatcher::post([request, argument] { request(argument); });
}

}  // namespace

Invoices_panel::Invoices_panel(Invoices_panel_requests requests_, Book const& book_, Invoices_panel_context& context_)
    : requests(std::move(requests_)),
      book(book_),
      context(context_),
      update_action([this] { update(); }),
      show_vouchers_action([this] { show_vouchers(); }),
      show_customer_account_action([this] { show_customer_account(); }),
      show_customer_action([this] { show_customer(); })
{
  logging::Log_trace() << "Invoices_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  Invoice_selection_table::parameter_type p;
  p.book = &book;
  // The table gets the address of the vector, still empty here. update() refills that same vector,
  // so it must stay a member and not be replaced by a local one.
  p.invoices = &rows;
  p.context = &context;
  p.vouchers_action = show_vouchers_action;
  p.customer_action = show_customer_action;
  p.customer_account_action = show_customer_account_action;
  table = factory.create<Invoice_selection_table>(inner.x, inner.y, inner.w, inner.h - button_area, p).get();
  // Ends the table as FLTK's current group, so the controls made next do not become its children.
  table->end();

  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  order = factory.create<Order_selector>(&place, factory.wide(), factory.bh(), u8"", &update_action).get();
  for (auto const& entry : invoice_orders()) order->add(std::u8string(entry.text), entry.order);
  // The controls must take the remembered values before update() runs, since it copies them back
  // into the context and would otherwise overwrite the order and filter kept there.
  order->set_value(context.sort_order);
  settled = factory.create<FLButton<Fl_Check_Button>>(&place, factory.extra_wide(), factory.bh(), settled_label,
                                                      &update_action)
                .get();
  settled->value(context.show_settled ? 1 : 0);
  place.next_line();
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Vis &bilag", &show_vouchers_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Vis &kundekonto", &show_customer_account_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Vis ku&nde", &show_customer_action);
  place.next_line();
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), u8"Flere funktioner i menutasten/højre musetast");
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  // Comes last because it reads both controls and fills the table, all of which must exist by
  // then.
  update();
}

Invoices_panel::~Invoices_panel()
{
  // An exception leaving a destructor would end the program, so a failure here is logged and the
  // selection is merely not remembered. Without a chosen row an empty number replaces any earlier
  // one.
  try {
    Invoice_balance row;
    context.selected_invoice = chosen(row) ? row.invoice_number : Invoice_number();
  } catch (std::exception const& e) {
    logging::Log_error() << "~Invoices_panel: " << e.what();
  }
}

void Invoices_panel::update()
{
  // The context is written first, as the rows and the heading below are taken from it.
  context.sort_order = order->value();
  context.show_settled = settled->value() != 0;
  rows = invoice_rows(book, context.sort_order, context.show_settled);
  table->update();
  // update() runs many times on one table, and without this the headings of earlier runs would
  // pile up.
  table->clear_print_headings();
  table->add_print_heading(invoice_order_heading(context.sort_order));
  table->add_print_heading(book.get_book_name());
  table->take_focus();
}

bool Invoices_panel::chosen(Invoice_balance& row) const
{
  // On false the caller's row is left as it was, so it must not be read.
  if (!table->has_result()) return false;
  row = table->get_result();
  return true;
}

void Invoices_panel::show_vouchers()
{
  Invoice_balance row;
  if (chosen(row)) post(requests.show_vouchers, Transaction_or_invoice_number(row.invoice_number));
}

void Invoices_panel::show_customer_account()
{
  Invoice_balance row;
  if (chosen(row)) post(requests.show_customer_account, row.customer_uuid);
}

void Invoices_panel::show_customer()
{
  Invoice_balance row;
  if (chosen(row)) post(requests.show_customer, row.customer_uuid);
}

void Invoices_panel::print() const { table->print(); }

}  // namespace quorix
