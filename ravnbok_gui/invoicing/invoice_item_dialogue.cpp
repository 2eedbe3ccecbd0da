/*
 * Edits one invoice line through a form that writes straight into the caller's Invoice_item, with
 * no working copy. Each field's action runs its update method, which hands the field's value to
 * the item; where the amount may change, the method then shows what the item reports back. save()
 * puts the line through check_invoice_item and closes the window if it passes, while a failed
 * check gives an alert and leaves the form open. hide() then settles by the saved flag whether the
 * caller keeps the line.
 */
#include "ravnbok_gui/invoicing/invoice_item_dialogue.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/invoice_item_rules.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/input_field_rules.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/product_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr int form_lines = 10;

// Units that are not valid become an empty field, a text that check_invoice_item accepts.
std::u8string units_text(non_negative_double units)
{
  return units.is_valid() ? field_rules::canonical_text(units) : std::u8string();
}

void activate_if(Fl_Widget& widget, bool active)
{
  if (active)
    widget.activate();
  else
    widget.deactivate();
}

}  // namespace

// Book, layout, products and item are held by reference and must outlive the dialogue. The widgets
// are handed the addresses of the action members, so those must stay in place for as long as a
// widget may call them.
Invoice_item_dialogue::Invoice_item_dialogue(std::u8string const& title, Book const& book_, Customers const&,
                                             std::vector<Product> const& products_, bool text_lines_,
                                             Invoice_item& item_)
    : Dialogue_window(form_lines, title, false, -1),
      book(book_),
      layout(book_.cget_layout()),
      products(products_),
      text_lines(text_lines_),
      item(item_),
      product_selected_action([this] { product_selected(); }),
      text_update_action([this] { text_update(); }),
      units_update_action([this] { units_update(); }),
      unit_price_update_action([this] { unit_price_update(); }),
      amount_less_vat_update_action([this] { amount_less_vat_update(); }),
      save_action([this] { save(); })
{
  logging::Log_trace() << "Invoice_item_dialogue " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  auto const bh = factory.bh();
  Place place;
  factory.create<Label>(&place, factory.narrow(), bh, u8"Vare");
  product_field =
      factory.create<Product_display_and_input>(&place, factory.narrow(), bh, products, &product_selected_action);
  factory.create<Label>(&place, factory.long_text(), bh, u8"Indtast genvej eller tryk F2 eller [...] for vareliste");
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Varetekst");
  text_field = factory.create<any_input_field>(&place, factory.long_text(), bh, &text_update_action);
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Konto");
  account = factory.create<Label>(&place, factory.text(), bh);
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Antal");
  units_field = factory.create<interpreted_input_field<non_negative_double>>(&place, factory.narrow(), bh,
                                                                             &units_update_action);
  unit = factory.create<Label>(&place, factory.narrow(), bh);
  // The hint hangs on the same flag that save() passes to the checks, so a text line is only
  // suggested where it can be saved.
  if (text_lines)
    factory.create<Label>(&place, factory.text(), 3 * bh,
                          u8"Du kan indsætte en tekstlinje i fakturaen\nved at lade være med at vælge vare\n"
                          u8"og kun udfylde tekstfeltet");
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Enhedspris");
  unit_price_field =
      factory.create<interpreted_input_field<Money>>(&place, factory.narrow(), bh, &unit_price_update_action);
  factory.create<Label>(&place, factory.narrow(), bh, u8"u/moms");
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Pris");
  amount_field =
      factory.create<interpreted_input_field<Money>>(&place, factory.narrow(), bh, &amount_less_vat_update_action);
  factory.create<Label>(&place, factory.narrow(), bh, u8"u/moms");
  place.next_line();
  place.next_line();
  save_widget = factory.create<Button>(&place, factory.narrow(), bh, u8"&Gem", &save_action);
  // Closes the FLTK group, so that widgets created later do not become children of this window.
  end();

  // Filled from the item, so a line that already has content opens with it. The amount is set
  // separately because show_product_fields() leaves its value alone.
  product_field->set_value(item.product().shortcut);
  text_field->set_value(item.text());
  account->set_value(item.account_text());
  show_product_fields();
  amount_field->set_value(item.amount_less_vat().to_u8string(true));
  product_field->take_focus();
}

Invoice_item_dialogue::~Invoice_item_dialogue() = default;

void Invoice_item_dialogue::show_product_fields()
{
  auto const& product = item.product();
  activate_if(*amount_field, product.has_account());
  activate_if(*units_field, product.has_unit());
  activate_if(*unit_price_field, product.has_unit());
  if (product.has_unit()) {
    units_field->set_value(units_text(item.units()));
    unit->set_value(product.unit);
    unit_price_field->set_value(item.unit_price().to_u8string(true));
  } else {
    // Emptied as well as deactivated, so that no units or price of an earlier product stay on
    // screen.
    units_field->reset();
    unit->reset();
    unit_price_field->reset();
  }
}

void Invoice_item_dialogue::show_amount() { amount_field->set_value(item.amount_less_vat().to_u8string(true)); }

void Invoice_item_dialogue::product_selected()
{
  auto const chosen = product_field->get_product_field().get_interpreted_value();
  // The same product again keeps what the user typed.
  if (chosen != item.product()) {
    // The item must take the product first, since the text, account, unit fields and amount below
    // are all read back from it.
    item.product(chosen, layout);
    text_field->set_value(item.text());
    account->set_value(item.account_text());
    show_product_fields();
    show_amount();
  }
  general_callbacks::auto_colour(product_field);
  general_callbacks::auto_colour(amount_field);
}

void Invoice_item_dialogue::text_update() { item.text(text_field->get_value()); }

void Invoice_item_dialogue::units_update()
{
  // The item is changed before show_amount() reads it; the other way round the field would show
  // the amount for the previous units.
  item.units(units_field->get_interpreted_value());
  show_amount();
  general_callbacks::auto_colour(units_field);
  general_callbacks::auto_colour(amount_field);
}

void Invoice_item_dialogue::unit_price_update()
{
  item.unit_price(unit_price_field->get_interpreted_value());
  show_amount();
  general_callbacks::auto_colour(unit_price_field);
  general_callbacks::auto_colour(amount_field);
}

void Invoice_item_dialogue::amount_less_vat_update()
{
  item.amount_less_vat(amount_field->get_interpreted_value());
  // The units field is emptied because a typed amount need not match any number of units. save()
  // then passes on an empty units text, which the checks let through. The unit price keeps its
  // text and is still checked for a product with a unit.
  units_field->reset();
  general_callbacks::auto_colour(units_field);
  general_callbacks::auto_colour(amount_field);
}

void Invoice_item_dialogue::save()
{
  try {
    Invoice_item_texts const typed{units_field->get_value(), unit_price_field->get_value()};
    check_invoice_item(item, typed, text_lines, book.cget_vat_codes());
    // Must be set before hide(), which would otherwise empty the line that has just passed. It is
    // never cleared again, so a second hide() also leaves the line alone.
    saved = true;
    hide();
  } catch (std::exception const& e) {
    alert(u8"Fejl i fakturapost", e);
  }
}

void Invoice_item_dialogue::hide()
{
  // Empties the caller's own object through the reference. A line opened with content is emptied
  // too, so a caller that wants the old one back must keep a copy.
  if (!saved) item = Invoice_item();
  Timed_modal_window::hide();
}

}  // namespace quorix
