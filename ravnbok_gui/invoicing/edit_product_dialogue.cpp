/*
 * Builds the form of one product and keeps it checked while the user types. The six fields share
 * one action that leads to check(), which packs the input into a Product_form, lets
 * check_product_form() judge it, and carries the result back into colours, account name, VAT code
 * and save button. save() runs the same check again, asks about an unusual account, and only then
 * writes the fields into the caller's product. cancel() just closes, as nothing has been written
 * before that point.
 */
#include "ravnbok_gui/invoicing/edit_product_dialogue.hpp"

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/product_editor_rules.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The last of the ten holds the buttons: one empty line, six lines of fields, two empty lines,
// then the buttons.
constexpr int form_lines = 10;

}  // namespace

Edit_product_dialogue::Edit_product_dialogue(Book const& book_, std::u8string const& title, Product& product_,
                                             bool read_only_)
    : Dialogue_window(form_lines, title, true, -1),
      book(book_),
      read_only(read_only_),
      product(product_),
      field_update_action([this] { field_update_handler(); }),
      save_action([this] { save(); }),
      cancel_action([this] { cancel(); })
{
  logging::Log_trace() << "Edit_product_dialogue " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  // The fields get the address of a member, not of a local, because the action is still needed
  // after the constructor has returned.
  auto* const action = &field_update_action;
  Place place;
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Genvej");
  shortcut_field = factory.create<any_input_field>(&place, factory.extra_wide(), factory.bh(), action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Tekst");
  text_field = factory.create<any_input_field>(&place, factory.extra_wide(), factory.bh(), action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Enhedspris/kr");
  price_field = factory.create<interpreted_input_field<Money>>(&place, factory.extra_wide(), factory.bh(), action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Enhed");
  unit_field = factory.create<any_input_field>(&place, factory.extra_wide(), factory.bh(), action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Konto");
  account_field = factory.create<account_number_input_field>(&place, factory.narrow(), factory.bh(),
                                                             book.cget_layout(), u8"Vælg konto", action);
  account_name = factory.create<Label>(&place, factory.extra_wide(), factory.bh());
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Momskode");
  vat_code_field =
      factory.create<vat_code_input_field>(&place, factory.narrow(), factory.bh(), book.cget_vat_codes(), action);
  place.next_line();
  place.next_line();
  place.next_line();
  // The read-only form gets no save button, so save_widget stays null and check() has to test it.
  if (read_only) {
    factory.create<Cancel_button>(&place, factory.general(), factory.bh(), u8"Luk (Esc)", &cancel_action);
  } else {
    factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
    save_widget = factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &save_action);
  }
  end();

  // The values go in only after all the widgets exist, since check(), which the fields' action
  // runs, uses nearly all of them.
  shortcut_field->set_value(product.shortcut);
  text_field->set_value(product.text);
  price_field->set_value(product.unit_price.to_u8string(true));
  unit_field->set_value(product.unit);
  account_field->set_value(product.account.to_u8string());
  vat_code_field->set_value(product.vat_code);
  // The fields are of four different classes; the casts give the braced list the single element
  // type it must have.
  if (read_only)
    for (generic_input_field* field : {static_cast<generic_input_field*>(shortcut_field),
                                       static_cast<generic_input_field*>(text_field),
                                       static_cast<generic_input_field*>(price_field),
                                       static_cast<generic_input_field*>(unit_field),
                                       static_cast<generic_input_field*>(account_field),
                                       static_cast<generic_input_field*>(vat_code_field)})
      field->set_readonly(true);
  // Sets the colours, the account name and the save button for the product as it was opened,
  // before the user has typed anything.
  check();
}

Edit_product_dialogue::~Edit_product_dialogue() = default;

void Edit_product_dialogue::field_update_handler() { check(); }

// Hides a half-typed or unknown code from the product check, which then sees an empty code
// instead.
std::u8string Edit_product_dialogue::vat_code() const
{
  return vat_code_field->is_valid() ? vat_code_field->canonical() : std::u8string();
}

bool Edit_product_dialogue::check()
{
  // The general colouring comes first, so that the error colours set further down for a refused
  // account or code have the last word.
  general_callbacks::auto_colour(price_field);
  general_callbacks::auto_colour(account_field);
  general_callbacks::auto_colour(vat_code_field);
  // The price takes part only as two flags, empty and valid, and the unit not at all, so the unit
  // can't keep a product from being saved.
  Product_form const form{shortcut_field->canonical(), text_field->canonical(), price_field->is_empty(),
                          price_field->is_valid(),     account_field->get_interpreted_value(), vat_code()};
  auto const result = check_product_form(book.cget_layout(), form);
  account_name->set_value(result.account_name);
  if (result.clear_vat_code) vat_code_field->reset();
  // A proposal comes after the clearing and so wins if both are given. The field is coloured again
  // because its earlier colour was judged on the old text.
  if (result.proposed_vat_code) {
    vat_code_field->set_value(*result.proposed_vat_code);
    general_callbacks::auto_colour(vat_code_field);
  }
  if (result.account_refused) account_field->colour(look_and_feel.colours.error);
  if (result.vat_code_refused) vat_code_field->colour(look_and_feel.colours.error);
  if (save_widget) {
    if (result.may_save)
      save_widget->activate();
    else
      save_widget->deactivate();
  }
  return result.may_save;
}

// An account that raises no question passes at once. Otherwise only answer 2, the button that says
// it is intended, lets the saving go on.
bool Edit_product_dialogue::check_account_type()
{
  auto const account = book.cget_layout().get_account_description(account_field->get_interpreted_value());
  auto const question = account_type_question(account);
  if (!question) return true;
  return user_choice(*question, u8"Nej hov, det er en fejl (Esc)", u8"&Ja, det er meningen", u8"") == 2;
}

void Edit_product_dialogue::save()
{
  // The form is checked first, so the user is not asked about the account of a product that can't
  // be saved anyway. Either refusal leaves the window open and the product untouched.
  if (!check() || !check_account_type()) return;
  // An existing product keeps its uuid, so the caller can still recognise it after the edit.
  if (product.uuid.empty()) product.assign_uuid();
  product.shortcut = shortcut_field->canonical();
  product.text = text_field->canonical();
  product.unit_price = price_field->get_interpreted_value();
  product.unit = unit_field->canonical();
  product.account = account_field->get_interpreted_value();
  product.vat_code = vat_code_field->canonical();
  hide();
}

void Edit_product_dialogue::cancel() { hide(); }

}  // namespace quorix
