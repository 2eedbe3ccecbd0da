/*
 * Gathers customer, dates, lines and voucher files for an invoice that already exists, and posts
 * them. The fields flow into the draft through update(), which also colours them and recalculates.
 * commit() calls it first, so that it posts what the fields hold now, then runs its checks before
 * post_invoice(). Success leads to clean(), which empties fields, draft and files together; a
 * failure leaves the input standing for correction.
 */
#include "ravnbok_gui/invoicing/record_invoice_dialogue.hpp"

#include <exception>
#include <stdexcept>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"
#include "ravnbok_gui/invoicing/invoice_posting.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// voucher_folder is declared before vouchers, so the folder exists when the store takes its path
// and is removed only after the store is gone. The permissions are kept by reference and read
// again at each date check.
Record_invoice_dialogue::Record_invoice_dialogue(Book& book_, General_settings const& settings_,
                                                 Temporary_settings const& permissions_)
    : Invoice_dialogue_base(book_, settings_,
                            u8"Ravnbok - " + book_.get_book_name() + u8" - Bogfør eksisterende faktura/kreditnota"),
      voucher_folder("rinv"),
      vouchers(voucher_folder.get_path() / "unused", voucher_folder.get_path(), 0),
      permissions(permissions_),
      invoice_date_action([this] { invoice_date_committed(); }),
      handle_vouchers_action([this] { handle_vouchers(); }),
      commit_action([this] { commit(); })
{
  logging::Log_trace() << "Record_invoice_dialogue " << __FILE__ << ":" << __LINE__;
  int const upper_height = look_and_feel.button_area_height;
  int const lower_height = 5 * look_and_feel.line_step;
  make_upper_fields(upper_height);
  // The table gets what the two blocks leave: with inner.h 600, an upper block of 60 and a line
  // step of 30, it is 600 - 60 - 150 = 390 high.
  line_table = add_widget<Invoice_item_table>(inner.x, inner.y + upper_height, inner.w,
                                              inner.h - upper_height - lower_height, book, draft.items,
                                              edit_item_action, move_item_up_action, delete_item_action)
                   .get();
  make_lower_block(inner.y + inner.h - lower_height, lower_height);
  resizable(line_table);
  end();
  customer_picker->take_focus();
}

Record_invoice_dialogue::~Record_invoice_dialogue() = default;

void Record_invoice_dialogue::make_upper_fields(int height)
{
  make_upper_block(height, [this](Place& place, Widget_factory const& factory) {
    auto const bh = factory.bh();
    place.next_line();
    factory.create<Label>(&place, factory.narrow(), bh, u8"Dato");
    // This field has an action of its own because a typed invoice date can bring a warning; the
    // due date only needs update().
    invoice_date_field =
        factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), bh, &invoice_date_action);
    factory.create<Label>(&place, factory.narrow(), bh, u8"Forfaldsdato");
    due_date_field = factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), bh, &update_action);
  });
}

void Record_invoice_dialogue::make_lower_block(int y, int height)
{
  auto const group = add_widget<Button_group>(inner.x, y, inner.w, height);
  Widget_factory const factory;
  auto const bh = factory.bh();
  Place place(group.get());
  factory.create<Button>(&place, factory.general(), bh, u8"Tilføj post (F3)", &add_item_action, FL_F + 3);
  factory.create<Button>(&place, factory.extra_wide(), bh, u8"Vis/tilføj/fjern bilagsfiler (F4)",
                         &handle_vouchers_action, FL_F + 4);
  place.next_line();
  int const captions_y = place.y;
  for (auto const* caption : {u8"Momspligtigt\nbeløb", u8"Moms", u8"Momsfrit\nbeløb", u8"Total"})
    factory.create<Label>(&place, factory.general(), 2 * bh, caption);
  place.to_leftmargin();
  // The captions are two lines high, so the row of sums is placed by hand. With bh 24 it starts 48
  // + 8 = 56 below the top of the captions.
  place.y = captions_y + 2 * bh + bh / 3;
  make_sum_labels(place, factory);
  place.next_line();
  factory.create<Button>(&place, factory.wide(), bh, u8"Bogfør (F10)", &commit_action, FL_F + 10);
  group->end();
}

void Record_invoice_dialogue::update()
{
  try {
    read_upper_block();
    general_callbacks::auto_colour(invoice_date_field);
    general_callbacks::auto_colour(due_date_field);
    line_table->update_table();
    draft.invoice_date = invoice_date_field->get_interpreted_value();
    draft.due_date = due_date_field->get_interpreted_value();
    // Without a valid date the memory of warnings is cleared, so the same date typed again later
    // is warned about anew.
    if (!draft.invoice_date.is_valid()) {
      date_warnings.clear();
    } else if (draft.invoice_date > Simple_date::today()) {
      // A date ahead of today is marked, not warned about.
      invoice_date_field->colour(look_and_feel.colours.inverse);
    }
    recalculate();
  } catch (std::exception const& e) {
    calculation_failed("Record_invoice_dialogue::update", e);
  }
}

void Record_invoice_dialogue::invoice_date_committed()
{
  update();
  // The dialogue may no longer be shown after update(), and a warning should not come from a
  // closed one.
  if (!shown()) return;
  auto const date = invoice_date_field->get_interpreted_value();
  // The rule is evaluated each time, but on_date() lets a warning through only if it was not
  // already given for this date.
  auto const warning = date_warnings.on_date(
      date, invoice_date_warning(book, date, Simple_date::today(), settings, permissions));
  if (warning) alert(u8"Pas nu på!", *warning);
}

// Files are recorded under the invoice's own number from the start.
void Record_invoice_dialogue::handle_vouchers() { show_voucher_files(vouchers); }

// The steps run from the cheapest refusal to the posting, and each reports failure by an
// exception, so that one handler logs it and tells the user.
void Record_invoice_dialogue::commit()
{
  update();
  if (!shown()) return;
  bool const credit = draft.is_credit_note;
  try {
    sanity_check();
    // The question is put only when no file is attached; any answer but the second ends in the
    // handler below as an aborted posting.
    if (vouchers.empty() &&
        user_choice(u8"Der er ikke vedhæftet nogen bilagsfil!", u8"Hov, det er en fejl! (Esc)",
                    u8"Det er med &vilje", u8"") != 2)
      throw std::runtime_error("Afbrudt - Vedhæft en bilagsfil");
    // Files the user renumbered in the files dialogue belong to the invoice.
    Transaction_or_invoice_number const number(draft.invoice_number);
    // The loop runs over a copy of the list, since renumbering changes the store. If the draft's
    // number is 118 and a file was moved to 120, it is brought back to 118.
    auto const records = vouchers.get_list();
    for (auto const& record : records)
      if (record.transaction_number != number) vouchers.change_transaction_number(record, number);
    check_double_invoice_record();
    // Has to follow the renumbering, so that entries and files are compared under the numbers they
    // are posted with.
    check(draft.calculation.daybook_entries, vouchers);
    post_invoice(book, draft, vouchers, false);
  } catch (std::exception const& e) {
    logging::Log_error() << "Record_invoice_dialogue::commit: " << e.what();
    alert(credit ? u8"Fejl ved bogføring af kreditnotaen" : u8"Fejl ved bogføring af fakturaen", e);
    // Skips clean(), so nothing the user typed is lost.
    return;
  }
  message(credit ? u8"Kreditnotaen er bogført" : u8"Fakturaen er bogført");
  clean();
}

void Record_invoice_dialogue::clean()
{
  clear_upper_block();
  draft.invoice_date = Simple_date();
  draft.due_date = Simple_date();
  invoice_date_field->reset();
  due_date_field->reset();
  draft.items.clear();
  try {
    vouchers.clear();
  } catch (std::exception const& e) {
    logging::Log_error() << "Record_invoice_dialogue::clean: " << e.what();
  }
  // Reads the emptied fields back and refreshes table and sums, so that nothing of the posted
  // invoice remains on screen.
  update();
  customer_picker->take_focus();
}

}  // namespace quorix
