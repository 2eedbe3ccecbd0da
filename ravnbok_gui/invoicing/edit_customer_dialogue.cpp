/*
 * Builds the form of one customer from two parallel tables, labels and pointers to members, so
 * that filling the fields and reading them back are loops over the same index. The constructor
 * shows the caller's customer; save() gathers the input in a copy and writes to the caller's
 * object only when the copy is not refused. What that object holds once the window has closed is
 * the dialogue's result.
 */
#include "ravnbok_gui/invoicing/edit_customer_dialogue.hpp"

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/customer_editor_rules.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr int form_lines = 15;

constexpr char8_t const* labels[Edit_customer_dialogue::field_count] = {
    u8"Genvej",    u8"Navn",      u8"Email",     u8"Telefon", u8"Adresse 1", u8"Adresse 2",
    u8"Adresse 3", u8"Adresse 4", u8"cvr",       u8"note1",   u8"note2"};

}  // namespace

// Entry i goes with labels[i] and fields[i]. A new field needs field_count and both tables changed
// together, since a table left too short ends in null pointers.
std::array<std::u8string Customer::*, Edit_customer_dialogue::field_count> const Edit_customer_dialogue::members = {
    &Customer::shortcut, &Customer::name,     &Customer::email, &Customer::phone, &Customer::address1,
    &Customer::address2, &Customer::address3, &Customer::address4, &Customer::cvr, &Customer::note1,
    &Customer::note2};

Edit_customer_dialogue::Edit_customer_dialogue(Book const& book_, std::u8string const& title, Customer& customer_,
                                               bool show_only_)
    : Dialogue_window(form_lines, title, true, -1),
      book(book_),
      customer(customer_),
      starting(customer_),
      show_only(show_only_),
      save_action([this] { save(); }),
      cancel_action([this] { cancel(); })
{
  logging::Log_trace() << "Edit_customer_dialogue " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  Place place;
  place.next_line();
  for (std::size_t i = 0; i < field_count; ++i) {
    factory.create<Label>(&place, factory.general(), factory.bh(), labels[i]);
    fields[i] = factory.create<any_input_field>(&place, factory.extra_wide(), factory.bh()).get();
    place.next_line();
  }
  if (show_only) {
    factory.create<Label>(&place, factory.text(), factory.bh(),
                          composer() << "Samlet fakturasaldo: "
                                     << book.get_balance_for_customer(customer.internal_uuid).to_u8string(true)
                                     << " kr");
    place.next_line();
    factory.create<Cancel_button>(&place, factory.general(), factory.bh(), u8"Luk (Esc)", &cancel_action);
  } else {
    place.next_line();
    factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &save_action);
    factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  }
  end();
  for (std::size_t i = 0; i < field_count; ++i) {
    fields[i]->set_value(customer.*members[i]);
    if (show_only) fields[i]->set_readonly(true);
  }
}

Edit_customer_dialogue::~Edit_customer_dialogue() = default;

void Edit_customer_dialogue::save()
{
  // Starting from the caller's customer keeps what the form has no field for, such as an existing
  // uuid.
  Customer typed = customer;
  for (std::size_t i = 0; i < field_count; ++i) typed.*members[i] = fields[i]->canonical();
  bool const named = !typed.shortcut.empty() && !typed.name.empty();
  if (named && !typed.is_valid()) typed.assign_uuid();
  // A refused customer stays the dialogue's: the caller, once the window is
  // closed some other way, finds what it gave.
  if (auto const refusal = customer_save_refusal(book.cget_customers(), starting, typed)) {
    message(*refusal);
    return;
  }
  // Without a shortcut or a name, input that was not refused still closes the window but leaves
  // the caller's customer as it was.
  if (named) customer = typed;
  hide();
}

void Edit_customer_dialogue::cancel()
{
  // The close button of the show-only form comes here too, so the caller's object is emptied even
  // after mere looking.
  customer = Customer();
  hide();
}

}  // namespace quorix
