/*
 * Builds the journal view as a table above a strip of controls and keeps both in step with the
 * context. The controls start from the context; a change of the order or the amount layout runs
 * update(), which writes them back, makes another table if the layout changed, refills the rows
 * and sets the titles. The jumps, reached from the buttons and from the table's menu, read a
 * number from the table's selection and queue the request through post().
 */
#include "ravnbok_gui/registers/journal_panel.hpp"

#include <utility>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The queued call owns copies of the request and the number, because running it can replace the
// panel that holds the originals. An unset request or a number that is not valid queues nothing;
// calling an empty std::function would throw.
template <typename Number>
void post(std::function<void(Number)> const& request, Number number)
{
  if (!request || !number.is_valid()) return;
  Extended_dispatcher::post([request, number] { request(number); });
}

}  // namespace

Journal_panel::Journal_panel(Journal_requests requests_, Book const& book_, Journal_panel_context& context_)
    : requests(std::move(requests_)),
      book(book_),
      journal(book_.cget_journal()),
      context(context_),
      show_voucher_list_action([this] { show_voucher_list(); }),
      show_account_action([this] { show_account(); }),
      show_invoice_action([this] { show_invoice(); }),
      update_action([this] { update(); })
{
  logging::Log_trace() << "Journal_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  // Table and controls share the inner height: with 600 and a button area of 80, the table gets
  // 520 and the controls start 520 below inner.y.
  make_table(inner.x, inner.y, inner.w, inner.h - button_area);

  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  order = factory.create<Order_selector>(&place, factory.wide(), factory.bh(), u8"", &update_action);
  for (auto const& choice : journal_order_choices) order->add(std::u8string(choice.text), choice.order);
  // Both controls must take the context's values before update() runs below, since it copies the
  // controls into the context and would otherwise overwrite what was remembered.
  order->set_value(context.sort_order);
  signed_amounts = factory.create<FLButton<Fl_Check_Button>>(&place, factory.wide(), factory.bh(),
                                                             signed_amounts_label, &update_action, FL_F + 12);
  signed_amounts->value(context.signed_amounts ? 1 : 0);
  place.next_line();
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Bilagsfiler", &show_voucher_list_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis f&aktura", &show_invoice_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis &konto", &show_account_action);
  place.next_line();
  factory.create<Label>(&place, factory.text(), factory.bh(), u8"Flere funktioner i menutasten/højre musetast");
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  update();
}

Journal_panel::~Journal_panel() = default;

void Journal_panel::make_table(int x, int y, int w, int h)
{
  table = Widget_factory().create<Journal_table>(x, y, w, h, book.cget_layout(), book.cget_vouchers(),
                                                 show_voucher_list_action, show_account_action, show_invoice_action,
                                                 context);
  // Ends the table as the current group, so that widgets made next become the panel's children.
  table->end();
}

void Journal_panel::update()
{
  auto const before = context;
  // The context is set before make_table() and populate(): a new table takes its columns from it,
  // and the fill takes its order from it.
  context.sort_order = order->value();
  context.signed_amounts = signed_amounts->value() != 0;
  if (context.signed_amounts != before.signed_amounts) {
    // The columns are fixed when a table is made: another amount layout
    // needs another table, in the old one's place.
    auto* const current = Fl_Group::current();
    // The panel must be the current group for the new table to become its child. The place and
    // size are read while the old table still exists.
    begin();
    int const x = table->x(), y = table->y(), w = table->w(), h = table->h();
    remove_widget(this, &table);
    make_table(x, y, w, h);
    // A new child is appended last; index 0 puts the table back before the controls in the child
    // order.
    insert(*table, 0);
    resizable(table);
    end();
    Fl_Group::current(current);
  }
  table->populate(journal);
  set_titles();
  table->take_focus();
}

void Journal_panel::set_titles()
{
  auto const title = u8"Ravnbok - " + book.get_book_name() + u8" - Posteringsjournal - " +
                     std::u8string(journal_title_ending(context.sort_order));
  set_window_title(title);
  // Runs on each update, so the heading of the previous order is cleared before the new one is
  // added.
  table->clear_print_headings();
  table->add_print_heading(title);
}

void Journal_panel::show_voucher_list()
{
  post(requests.show_vouchers, table->get_top_selected_transaction_number());
  table->take_focus();
}

void Journal_panel::show_account()
{
  // The account cell may hold an invoice number instead of a regular account; whatever is not
  // regular goes to the invoice request, where post() drops a number that is not valid.
  auto const account = table->get_selected_account();
  if (account.is_regular())
    post(requests.show_account, static_cast<Account_number>(account));
  else
    post(requests.show_invoice, static_cast<Invoice_number>(account));
  table->take_focus();
}

void Journal_panel::show_invoice()
{
  auto const voucher = table->get_selected_invoice();
  if (voucher.is_invoice()) post(requests.show_invoice, static_cast<Invoice_number>(voucher));
  table->take_focus();
}

void Journal_panel::print() const { table->print(); }

}  // namespace quorix
