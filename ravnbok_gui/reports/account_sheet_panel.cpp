/*
 * Runs the view of one account's sheet: a grid above a strip of controls for account, period,
 * comparison and signed amounts. The controls lead. Stepping to another account or choosing the
 * whole year writes the fields and then calls update(), which reads the controls into the context,
 * replaces the grid if its columns no longer fit, and displays it. Since update() uses both the
 * grid and the controls, the constructor makes them before calling it. Requests to see a posting's
 * journal entries or vouchers go out through the callbacks handed in.
 */
#include "ravnbok_gui/reports/account_sheet_panel.hpp"

#include <utility>

#include <FL/Fl.H>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/account_sheet_rules.hpp"
#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui/reports/report_grid.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Account_sheet_panel::Account_sheet_panel(Book const& book_, Account_sheet_requests requests_,
                                         Account_sheet_panel_context& context_)
    : book(book_),
      requests(std::move(requests_)),
      context(context_),
      update_action([this] { update(); }),
      previous_account_action([this] { previous_account_handler(); }),
      next_account_action([this] { next_account_handler(); }),
      expand_button_action([this] { expand_button_handler(); }),
      show_transactions_action([this] { show_transactions_handler(); }),
      show_vouchers_action([this] { show_vouchers_handler(); })
{
  // The controls show the defaults, but update() compares them with the
  // context as handed in: the remembered cursor survives only where the
  // defaults changed neither account nor period.
  auto const handed_in = context;
  // The grid and the controls are both built from the context, so the defaults must be in place
  // before either is made.
  context = with_sheet_defaults(context, book, Simple_date::today());
  account = book.cget_layout().get_account_description(context.account);
  int const strip_height = look_and_feel.button_area_height;
  make_table(inner.x, inner.y, inner.w, inner.h - strip_height);
  make_controls(inner.x, inner.y + inner.h - strip_height, inner.w, strip_height);
  end();
  resize_to_fit_parent();
  context = handed_in;
  update();
}

Account_sheet_panel::~Account_sheet_panel() = default;

void Account_sheet_panel::make_table(int x, int y, int w, int h)
{
  // FLTK adds a new widget to the current group. This stays set on return, so the constructor
  // calls end() and update() restores the group it found.
  Fl_Group::current(this);
  table = add_widget<Account_sheet_table>(x, y, w, h, book, show_transactions_action, show_vouchers_action, context);
  table->set_double_click_action(show_transactions_action);
  // First among the children, so that it keeps its place in the Tab order
  // when a change of columns replaces it.
  insert(*table, 0);
  // Set again for each new grid, as the panel would otherwise keep pointing at the one it
  // replaced.
  resizable(table);
}

void Account_sheet_panel::make_controls(int x, int y, int w, int h)
{
  Widget_factory const f;
  auto const strip = f.create<Control_rows>(x, y, w, h);
  place_controls_below(strip);
  // The width of a narrow label, a field and the gap between them, so that the comparison's check
  // box spans the same width as a label and field in the lines above.
  int const name_width = f.narrow() + f.general() + look_and_feel.spacing_x;
  auto const& layout = book.cget_layout();
  Place place(strip.get());

  auto const account_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Konto:");
  account_field = f.create<account_number_input_field>(&place, f.general(), f.bh(), layout, u8"Vælg konto",
                                                       &update_action);
  account_name_label = f.create<Label>(&place, name_width, f.bh());
  strip->keep_together(account_label, account_name_label);
  f.create<Label>(&place, f.general(), f.bh(), u8"+/-: næste/forrige");
  // These two have no size or text; they are there for their keys, + for the next account and -
  // for the previous one.
  f.create<Active_label>(place.x, place.y, 0, 0, u8"", &next_account_action, '+');
  f.create<Active_label>(place.x, place.y, 0, 0, u8"", &previous_account_action, '-');
  f.create<Button>(&place, f.wide(), f.bh(), u8"Samhørende &posteringer", &show_transactions_action);
  place.next_line();

  auto const from_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Fra dato:");
  from_field = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  strip->keep_together(from_label, from_field);
  auto const to_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Til dato:");
  to_field = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  strip->keep_together(to_label, to_field);
  f.create<Button>(&place, f.general(), f.bh(), u8"h&ele året", &expand_button_action);
  f.create<Label>(&place, f.text(), f.bh(), u8"Flere funktioner i menutasten/højre musetast");
  place.next_line();

  compare_box = f.create<FLButton<Fl_Check_Button>>(&place, name_width, f.bh(), u8"S&ammenhold med anden konto:",
                                                    &update_action);
  compare_field = f.create<account_number_input_field>(&place, f.general(), f.bh(), layout, u8"Vælg konto",
                                                       &update_action);
  compare_name_label = f.create<Label>(&place, name_width, f.bh());
  strip->keep_together(compare_box, compare_name_label);
  signed_box = f.create<FLButton<Fl_Check_Button>>(&place, f.wide(), f.bh(), u8"beløb med fortegn (F12)",
                                                   &update_action, FL_F + 12);
  strip->end();

  // The fields are filled from the context here; from then on update() goes the other way and
  // reads the context from the fields.
  if (context.account.is_valid()) account_field->set_value(context.account.to_u8string());
  from_field->set_value(context.date_from.iso_u8string());
  to_field->set_value(context.date_to.iso_u8string());
  compare_box->value(context.use_compare_account ? 1 : 0);
  compare_field->set_value(context.compare_account.to_u8string());
  signed_box->value(context.signed_amounts ? 1 : 0);
}

void Account_sheet_panel::update()
{
  // Colours are set afresh on each update, before the comparison field may be greyed below; in the
  // other order the grey would be lost.
  for (generic_input_field* field : {static_cast<generic_input_field*>(account_field),
                                     static_cast<generic_input_field*>(from_field),
                                     static_cast<generic_input_field*>(to_field),
                                     static_cast<generic_input_field*>(compare_field)})
    general_callbacks::auto_colour(field);

  // Kept for two uses: the reading weighs the controls against it, and the test further down finds
  // out whether the grid's columns have changed.
  auto const previous = context;
  // An account field that doesn't hold a valid number counts as no account, while the dates are
  // taken as the fields interpret them.
  Account_sheet_controls const controls{
      .account = account_field->is_valid() ? account_field->get_interpreted_value() : Account_number(),
      .date_from = from_field->get_interpreted_value(),
      .date_to = to_field->get_interpreted_value(),
      .compare = compare_box->value() != 0,
      .compare_account = compare_field->is_valid() ? compare_field->get_interpreted_value() : Account_number(),
      .signed_amounts = signed_box->value() != 0,
  };
  auto const reading = read_sheet_controls(previous, controls);
  auto const& layout = book.cget_layout();
  compare_name_label->set_value(layout.get_account_description(controls.compare_account).get_account_name());
  // Written back because the reading may settle on another value than the box had: a sheet with a
  // compare account can't be built without signed amounts.
  signed_box->value(reading.signed_box ? 1 : 0);
  if (reading.compare_account_unused) compare_field->color(colour::light_grey);
  // Must come before the grid is remade, since make_table() builds it from the context.
  context = reading.context;
  account = layout.get_account_description(context.account);
  account_name_label->set_value(account.get_account_name());

  // The grid's columns are fixed when it is made.
  if (context.signed_amounts != previous.signed_amounts ||
      context.use_compare_account != previous.use_compare_account ||
      context.compare_account != previous.compare_account) {
    // Read before the old grid is discarded, so that the new one takes exactly its place.
    int const x = table->x(), y = table->y(), w = table->w(), h = table->h();
    discard_report_grid(*this, table);
    // make_table() makes this panel the current group. Without putting the former one back,
    // widgets made later elsewhere would end up in this panel.
    auto* const remembered = Fl_Group::current();
    make_table(x, y, w, h);
    Fl_Group::current(remembered);
  }
  set_window_heading();
  // Comes after the possible replacement, because a new grid has none of the old one's print
  // headings.
  set_print_headings();
  table->display();
  table->take_focus();
  redraw();
}

void Account_sheet_panel::next_account_handler() { step(true); }

void Account_sheet_panel::previous_account_handler() { step(false); }

void Account_sheet_panel::step(bool forward)
{
  // Both the account on show and the one typed in the field are passed on, the latter empty when
  // the field isn't valid.
  auto const field = account_field->is_valid() ? account_field->get_interpreted_value() : Account_number();
  auto const next = stepped_account(book, context.account, field, context.date_to, forward);
  account_field->set_value(next.to_u8string());
  account_selection_handler();
}

void Account_sheet_panel::account_selection_handler()
{
  general_callbacks::auto_colour(account_field);
  account_name_label->reset();
  // A fresh context puts the cursor back at row 0, column 0 for the new account. The period and
  // the flags are not lost, as update() reads them from the controls. Its flags start switched
  // off, so update() builds a new grid whenever the reading has signed amounts or a comparison.
  context = Account_sheet_panel_context(Account_or_invoice_number(account_field->get_interpreted_value()));
  account = book.cget_layout().get_account_description(context.account);
  update();
}

void Account_sheet_panel::expand_button_handler()
{
  // The dates go into the fields and not into the context, which update() overwrites with what the
  // fields hold.
  from_field->set_value(book.get_date_from().iso_u8string());
  to_field->set_value(book.get_date_to().iso_u8string());
  update();
}

void Account_sheet_panel::show_transactions_handler()
{
  auto const number = table->get_selected_transaction_number();
  if (!number.is_valid() || !requests.show_journal) return;
  // The closure has its own copies of the callback and the number and doesn't refer to the panel,
  // so it can still run if the panel is gone by then.
  Extended_dispatcher::post([show = requests.show_journal, number] { show(number); });
}

void Account_sheet_panel::show_vouchers_handler()
{
  auto const number = table->get_selected_transaction_number();
  if (!number.is_valid() || !requests.show_vouchers) return;
  Extended_dispatcher::post([show = requests.show_vouchers, number] { show(number); });
}

int Account_sheet_panel::handle(int event)
{
  // FLTK offers a key to the widget with focus first and then to its parents, so Enter gets here
  // only if that widget left it unused. Returning 1 stops it from going further.
  if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    update();
    return 1;
  }
  return Tab_corrected_group::handle(event);
}

void Account_sheet_panel::print() const { table->print(); }

void Account_sheet_panel::set_window_heading()
{
  set_window_title(account_sheet_window_title(book.get_book_name(), account));
}

void Account_sheet_panel::set_print_headings()
{
  // The same grid usually survives an update, so headings would pile up from one update to the
  // next if they weren't cleared.
  table->clear_print_headings();
  for (auto const& heading :
       account_sheet_print_headings(account, context.date_from, context.date_to, book.get_book_name()))
    table->add_print_heading(heading);
}

}  // namespace quorix
