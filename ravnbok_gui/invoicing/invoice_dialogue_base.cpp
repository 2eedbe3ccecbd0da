/*
 * Holds the common working parts of the invoice dialogues around one shared draft. The derived
 * dialogue builds its widgets through the make functions, and its update() is where control
 * returns after each change of the lines. The line actions change draft.items and then call
 * update(), while read_upper_block() and recalculate() move data from the widgets into the draft
 * and from the draft to the sum labels. The checks and the closing rule are thin calls to the
 * invoice rules, which receive the draft or its number and, where they may ask, a function for
 * asking the user.
 */
#include "ravnbok_gui/invoicing/invoice_dialogue_base.hpp"

#include <algorithm>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"
#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/invoice_item_dialogue.hpp"
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// Handed to the invoice rules as their way to ask, so that they need not know the dialogue that
// puts the question.
int ask_user(std::u8string const& text, std::u8string const& button1, std::u8string const& button2,
             std::u8string const& button3)
{
  return user_choice(text, button1, button2, button3);
}

// The wide dialogue, but never wider than the main window it opens over.
int invoice_dialogue_width() { return std::min(look_and_feel.wide_dialogue_width, look_and_feel.panel_width); }

}  // namespace

// Makes no widgets itself: the derived dialogue must build the upper block, the line table and the
// sums before anything here that uses them is called, as their pointers are null until then.
Invoice_dialogue_base::Invoice_dialogue_base(Book& book_, General_settings const& settings_,
                                             std::u8string_view title)
    : Dialogue_window(invoice_dialogue_width(), 25 * look_and_feel.font_height, title, true, -1),
      book(book_),
      user_files(&book_.get_user_files()),
      settings(settings_),
      customers(book_.cget_customers()),
      products(book_.cget_products()),
      add_item_action([this] { add_item(); }),
      update_action([this] { update(); }),
      edit_item_action([this] { edit_item(); }),
      move_item_up_action([this] { move_item_up(); }),
      delete_item_action([this] { delete_item(); })
{
  draft.invoice_number = book.get_next_invoice_number();
}

Invoice_dialogue_base::~Invoice_dialogue_base() = default;

// For a book named Firma and the text "Redigér fakturalinje" this gives "Ravnbok - Firma - Redigér
// fakturalinje".
std::u8string Invoice_dialogue_base::line_dialogue_title(std::u8string_view what) const
{
  return u8"Ravnbok - " + book.get_book_name() + u8" - " + std::u8string(what);
}

void Invoice_dialogue_base::make_upper_block(int height,
                                             std::function<void(Place&, Widget_factory const&)> const& rest)
{
  auto const group = add_widget<Button_group>(inner.x, inner.y, inner.w, height);
  Widget_factory const factory;
  auto const bh = factory.bh();
  Place place(group.get());
  place.down_nospacing(bh / 2);
  factory.create<Label>(&place, factory.narrow(), bh, u8"Nummer");
  number = factory.create<Label>(&place, factory.narrow(), bh);
  number->set_value(draft.invoice_number.to_u8string());
  factory.create<Label>(&place, factory.text(), bh, u8"(Nummerserie kan ændres i regnskabets stamdata)");
  credit_note = factory.create<FLButton<Fl_Check_Button>>(&place, factory.general(), bh, u8"KREDITNOTA", &update_action);
  place.next_line();
  factory.create<Label>(&place, factory.narrow(), bh, u8"Kunde");
  customer_picker = factory.create<Customer_display_and_input>(&place, factory.text(), bh, book, &update_action);
  // Called before the group is ended, so that the derived dialogue's widgets still join this
  // group, on the customer's line.
  rest(place, factory);
  group->end();
}

// Belongs before recalculate(), which takes the credit-note flag from the draft and not from the
// box. The number is only a label and is not read back.
void Invoice_dialogue_base::read_upper_block()
{
  draft.is_credit_note = credit_note->value() != 0;
  draft.customer = customer_picker->get_interpreted_value();
  general_callbacks::auto_colour(customer_picker);
}

// Changes draft and widgets together, so that the next read_upper_block() finds what the draft
// already says. The lines, dates and calculation are left alone and are for the derived dialogue
// to clear.
void Invoice_dialogue_base::clear_upper_block()
{
  draft.invoice_number = book.get_next_invoice_number();
  number->set_value(draft.invoice_number.to_u8string());
  credit_note->value(0);
  draft.is_credit_note = false;
  draft.customer = Customer();
  customer_picker->set_value(draft.customer.shortcut);
}

void Invoice_dialogue_base::make_sum_labels(Place& place, Widget_factory const& factory)
{
  // The loop variable is a reference to the pointer; with a plain copy the labels would be made
  // but sums would stay null.
  for (auto*& sum : sums) sum = factory.create<Label>(&place, factory.general(), factory.bh()).get();
}

void Invoice_dialogue_base::recalculate()
{
  if (!draft.invoice_date.is_valid()) {
    // The old calculation is dropped along with the labels, so the draft can't keep totals that no
    // longer show.
    draft.calculation = Invoice_calculation();
    for (auto* sum : sums) sum->reset();
    return;
  }
  // If this throws, the assignment does not happen, and the draft and the labels both keep the
  // previous result.
  draft.calculation =
      Invoice_calculation(book, draft.invoice_number, draft.invoice_date, draft.items, draft.is_credit_note);
  auto const& calculation = draft.calculation;
  // The order must match sum_label(): index 0 is the VAT-liable amount, 1 the VAT, 2 the VAT-free
  // amount and 3 the total.
  Money const amounts[4] = {calculation.vat_liable_subtotal, calculation.vat_total, calculation.vat_free_subtotal,
                            calculation.invoice_total};
  for (int i = 0; i < 4; ++i) sums[i]->set_value(amounts[i].to_u8string(true));
}

void Invoice_dialogue_base::calculation_failed(char const* where, std::exception const& error)
{
  logging::Log_error() << where << ": " << error.what();
  alert(u8"Fakturaen kunne ikke behandles", u8"Der blev fundet følgende fejl:\n" +
                                                string_to_u8string(error.what()) + u8"\nFakturaberegningen lukkes");
  // Names the base class because a plain hide() would go through cancel(), whose question could
  // keep the window open.
  Timed_modal_window::hide();
}

// The wording follows the credit-note flag in the draft, so it is as fresh as the last
// read_upper_block().
void Invoice_dialogue_base::show_voucher_files(Daybook_vouchers& store)
{
  bool const credit = draft.is_credit_note;
  run_dialogue<Daybook_vouchers_dialogue>(
      book, &store,
      u8"Ravnbok - " + book.get_book_name() +
          (credit ? u8" - Bilagsfiler hørende til kreditnotaen" : u8" - Bilagsfiler hørende til fakturaen"),
      Transaction_or_invoice_number(draft.invoice_number),
      std::u8string(credit ? u8"Esc: tilbage til kreditnotaen" : u8"Esc: tilbage til fakturaen"));
}

void Invoice_dialogue_base::add_item()
{
  Invoice_item item;
  run_dialogue<Invoice_item_dialogue>(line_dialogue_title(u8"Tilføj post til faktura"), book, customers, products,
                                      true, item);
  // An item that is neither valid nor a mere text line is dropped without a message, and the draft
  // stays as it was.
  if (!item.is_valid() && !item.is_text_only()) return;
  draft.items.push_back(std::move(item));
  update();
}

void Invoice_dialogue_base::edit_item()
{
  auto const selection = line_table->get_selected_area();
  auto const line =
      selected_invoice_line(selection.is_valid(), selection.row_top(), selection.row_bottom(), draft.items.size(), false);
  if (!line) return;
  // The line dialogue works on a copy, so an unusable result leaves the old line in place.
  auto item = draft.items[*line];
  run_dialogue<Invoice_item_dialogue>(line_dialogue_title(u8"Redigér fakturalinje"), book, customers, products, true,
                                      item);
  if (!item.is_valid() && !item.is_text_only()) return;
  draft.items[*line] = std::move(item);
  update();
}

void Invoice_dialogue_base::delete_item()
{
  auto const selection = line_table->get_selected_area();
  auto const line =
      selected_invoice_line(selection.is_valid(), selection.row_top(), selection.row_bottom(), draft.items.size(), false);
  if (!line) return;
  draft.items.erase(draft.items.begin() + static_cast<std::ptrdiff_t>(*line));
  update();
}

void Invoice_dialogue_base::move_item_up()
{
  auto const selection = line_table->get_selected_area();
  // The last argument is true only here: it also rules out the first line, which has none above it
  // to change places with.
  auto const line =
      selected_invoice_line(selection.is_valid(), selection.row_top(), selection.row_bottom(), draft.items.size(), true);
  if (!line) return;
  // With lines A, B, C and C selected, the index is 2 and the order becomes A, C, B.
  std::swap(draft.items[*line], draft.items[*line - 1]);
  update();
}

// The qualified name is needed here and in the next two checks, since the member of the same name
// hides the free function.
void Invoice_dialogue_base::sanity_check() const { quorix::sanity_check(book, draft, ask_user); }

void Invoice_dialogue_base::check_invoice_number() const
{
  quorix::check_invoice_number(book, draft.invoice_number, ask_user);
}

void Invoice_dialogue_base::check_double_invoice_record() const
{
  quorix::check_double_invoice_record(book, draft, ask_user);
}

// Unlike the checks above, this one is given no way to ask the user. From the draft it uses only
// the invoice number; the entries and vouchers come from the caller.
std::vector<Accounting_entry> Invoice_dialogue_base::check(std::vector<Daybook_entry> const& entries,
                                                           Daybook_vouchers const& vouchers) const
{
  return check_invoice_posting(book, entries, vouchers, draft.invoice_number);
}

void Invoice_dialogue_base::cancel()
{
  // Calls the base class directly, because hide() of this class calls cancel() and the two would
  // never end.
  if (may_close_invoice(draft, ask_user)) Timed_modal_window::hide();
}

// Overriding hide() brings closings that don't come from cancel() under the same question; code
// that must close without it calls Timed_modal_window::hide().
void Invoice_dialogue_base::hide() { cancel(); }

void Invoice_dialogue_base::print() const { not_implemented(u8"udskrift faktura oprettelse/registrering"); }

void not_implemented(std::u8string_view what)
{
  alert(u8"Funktionen er endnu ikke implementeret",
        std::u8string(what) + u8"\nDenne funktion kommer i en senere udgave af Ravnbok.");
}

}  // namespace quorix
