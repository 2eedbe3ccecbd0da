/*
 * Asks for the debtor account and the first invoice number and then activates debtor accounting in
 * the book. The constructor turns away unsuitable books and proposes an account, and update()
 * keeps the two members and the colours in step with the fields. On saving, the book checks the
 * two values, the company form is run, and only when that is completed does the activation follow.
 */
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr int dialogue_lines = 20;
// Must equal the number of lines in the explanation, the blank one included, because the label's
// height is calculated from it.
constexpr int explanation_lines = 8;

constexpr char8_t const* explanation =
    u8"Debitorregnskabet anvender en debitorsamlekonto, hvor den totale saldo for debitorer vises.\n"
    u8"Kontoen skal være en aktivkonto.\n"
    u8"Der må ikke findes posteringer på kontoen, når debitormodulet aktiveres.\n"
    u8"Når debitormodulet er aktiveret, kan kontoen ikke anvendes til andre posteringer\n"
    u8"Kontoen bliver forsynet med en speciel genvej, '&deb'.\n"
    u8"I reglen vil kontoen 'Debitorer' i Ravnboks standardkontoplaner være et godt valg.\n"
    u8"\n"
    u8"Eventuelle kreditnotaer benytter samme nummerserie som fakturaer\n";

// The chart's debtor account: the one named or marked "deb", else the one
// named "Debitorer"; invalid when there is neither.
Account_description proposed_debtor_account(Layout const& layout)
{
  auto account = layout.get_account_description(std::u8string(u8"deb"));
  if (!account.is_valid()) account = layout.get_account_description(std::u8string(u8"Debitorer"));
  return account;
}

// True gives the ordinary background, false the one for errors.
unsigned field_background(bool normal)
{
  return normal ? look_and_feel.colours.normal.background : look_and_feel.colours.error.background;
}

}  // namespace

// The checks come before the first widget is made. Debtor accounting already in use is a breach of
// the caller's duty, so the caller must test for it, whereas a read-only or closed book is refused
// by the book's own checks.
Activate_debtor_accounting_dialogue::Activate_debtor_accounting_dialogue(Book& book_, std::u8string const& title)
    : Dialogue_window(dialogue_lines, title, true, -1),
      book(book_),
      layout(book_.cget_layout()),
      cancel_action([this] { hide(); }),
      ok_action([this] { ok_button_handler(); }),
      update_action([this] { update(); })
{
  logging::Log_trace() << "Activate_debtor_accounting_dialogue " << __FILE__ << ":" << __LINE__;
  oops::precondition(!book.debtor_accounting_is_used(), "Activate_debtor_accounting_dialogue",
                     "!book.debtor_accounting_is_used()");
  book.check_not_read_only();
  book.check_not_closed();
  debtor_account = proposed_debtor_account(layout);

  Widget_factory const factory;
  Place place;
  place.next_line();
  // As high as its lines: a taller box centres them in empty room.
  int const explanation_height = explanation_lines * look_and_feel.font_height;
  // With 8 lines and a font height of 16 the label is 128 high, and the place is then moved down
  // by the same amount so that the fields start just below it.
  factory.create<Label>(&place, inner.w, explanation_height, explanation);
  place.down(explanation_height).to_leftmargin();
  factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Debitorsamlekonto:");
  account_field = factory.create<account_number_input_field>(&place, factory.narrow(), factory.bh(), layout,
                                                             u8"Vælg konto", &update_action);
  name_label = factory.create<Label>(&place, factory.extra_wide(), factory.bh());
  place.next_line();
  factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Første fakturanummer:");
  invoice_field = factory.create<interpreted_input_field<Invoice_number>>(&place, factory.general(), factory.bh(),
                                                                          &update_action);
  place.next_line();
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem", &ok_action);
  end();
  fit_to_form();

  // The proposal has to go through the field, because update() looks the account up anew from the
  // field's text and overwrites debtor_account. Without a proposal the field stays empty.
  if (debtor_account.is_valid()) account_field->set_value(debtor_account.get_account_number().to_u8string());
  update();
}

Activate_debtor_accounting_dialogue::~Activate_debtor_accounting_dialogue() = default;

// Both members are replaced on each call, also by invalid values, so they follow the fields and
// never keep an earlier valid entry.
void Activate_debtor_accounting_dialogue::update()
{
  debtor_account = layout.get_account_description(account_field->get_interpreted_value());
  bool const acceptable = debtor_account.is_valid() && debtor_account.is_asset_account();
  // An empty field keeps the ordinary colour, so an untouched form does not look wrong. A number
  // that is unknown or belongs to an account other than an asset account gets the error colour; in
  // the latter case the account's name is still shown beside it.
  account_field->colour(field_background(account_field->get_value().empty() || acceptable));
  account_field->redraw();
  name_label->set_value(debtor_account.get_account_name());
  name_label->redraw_label();

  first_invoice_number = invoice_field->get_interpreted_value();
  invoice_field->colour(field_background(invoice_field->get_value().empty() || first_invoice_number.is_valid()));
}

// An exception from any step is shown and leaves the form open for another try. A company form
// that is not completed is no exception: it gives a message, and this form closes as it does after
// success.
void Activate_debtor_accounting_dialogue::ok_button_handler()
{
  try {
    // A text typed but not yet left has told no change.
    update();
    // The dialogue's own fields first: a refusal after the whole company
    // form was filled in sends the user back for nothing.
    book.check_debtor_accounting_activation(debtor_account, first_invoice_number);
    // Starts as false, so a company form that is left without reporting completion counts as
    // broken off and nothing is activated.
    bool completed = false;
    run_dialogue<Edit_company_information_dialogue>(book, &completed);
    if (completed) {
      book.activate_debtor_accounting(debtor_account, first_invoice_number);
      message(u8"Debitormodulet er aktiveret");
    } else {
      alert(u8"Aktivering af debitormodul afbrudt - faste fakturadata ikke udfyldt");
    }
    hide();
  } catch (std::exception const& e) {
    alert(error_title, e);
  }
}

// Nothing is caught here: a refusal thrown by the form's constructor reaches the caller, who has
// to show it.
void run_debtor_activation_dialogue(Book& book, std::u8string const& title)
{
  run_dialogue<Activate_debtor_accounting_dialogue>(book, title);
}

}  // namespace quorix
