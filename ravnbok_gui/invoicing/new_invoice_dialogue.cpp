/*
 * Runs the window in which a new invoice or credit note is written, previewed as a PDF and posted.
 * Input reaches the draft through update(), which reads the fields and recalculates. commit()
 * calls it first, then goes through the checks, the choice of folder, the final PDF and the store
 * of files, with the posting as the last step that can still be refused. Once posted, a failed
 * copy of the PDF is reported but undoes nothing. clean() then makes the same window ready for the
 * next invoice, with an empty store for attached files.
 */
#include "ravnbok_gui/invoicing/new_invoice_dialogue.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <FL/Enumerations.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/platform.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"
#include "ravnbok_gui/invoicing/invoice_pdf.hpp"
#include "ravnbok_gui/invoicing/invoice_posting.hpp"
#include "ravnbok_gui/shell/remembered_folder.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// A store of files for one invoice in a fresh temporary folder: nothing is
// read, and the list is written only once a file comes.
Daybook_vouchers fresh_store(fs::path const& folder)
{
  return Daybook_vouchers(folder / UUID_generator::generate(), folder, 0);
}

char8_t const* kind(bool credit_note) { return credit_note ? u8"kreditnota" : u8"faktura"; }

}  // namespace

// The store in attached is built from voucher_folder, so the class must declare voucher_folder
// first: members are initialised in the order of their declaration, not of this list.
New_invoice_dialogue::New_invoice_dialogue(Book& book_, Ravnbok_installation_files const& installation_files_,
                                           General_settings const& settings_)
    : Invoice_dialogue_base(book_, settings_, u8"Ravnbok - " + book_.get_book_name() + u8" - Ny faktura/kreditnota"),
      installation_files(installation_files_),
      company(&book_.cget_company_information()),
      voucher_folder(Process_tempdir::make_subdir()),
      attached(fresh_store(voucher_folder)),
      handle_vouchers_action([this] { handle_vouchers(); }),
      show_invoice_action([this] { show_invoice(); }),
      commit_action([this] { commit(); })
{
  logging::Log_trace() << "New_invoice_dialogue " << __FILE__ << ":" << __LINE__;
  // The upper and lower blocks get five line steps each and the table the rest. With a step of 30
  // and an inner height of 600, that is 150, 300 and 150.
  int const block_height = 5 * look_and_feel.line_step;
  make_upper_fields(block_height);
  line_table = add_widget<Invoice_item_table>(inner.x, inner.y + block_height, inner.w, inner.h - 2 * block_height,
                                              book, draft.items, edit_item_action, move_item_up_action,
                                              delete_item_action)
                   .get();
  make_lower_block(inner.y + inner.h - block_height, block_height);
  resizable(line_table);
  end();
  // Writes to the date label and the due date field, so it must come after the blocks are made.
  start_new_invoice();
  customer_picker->take_focus();
}

New_invoice_dialogue::~New_invoice_dialogue() = default;

void New_invoice_dialogue::make_upper_fields(int height)
{
  make_upper_block(height, [this](Place& place, Widget_factory const& factory) {
    auto const bh = factory.bh();
    factory.create<Label>(&place, factory.narrow(), bh, u8"Dato");
    // A label and not an input field: the invoice date is set by start_new_invoice and cannot be
    // typed, unlike the due date.
    date = factory.create<Label>(&place, factory.date(), bh);
    place.next_line();
    factory.create<Label>(&place, factory.narrow(), bh, u8"att.");
    attention_field = factory.create<any_input_field>(&place, factory.text(), bh, &update_action);
    factory.create<Label>(&place, factory.narrow(), bh, u8"Forfaldsdato");
    due_date_field = factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), bh, &update_action);
    place.next_line();
    factory.create<Label>(&place, factory.narrow(), bh, u8"Kundens ref.");
    reference_field = factory.create<any_input_field>(&place, factory.text(), bh, &update_action);
  });
}

void New_invoice_dialogue::make_lower_block(int y, int height)
{
  auto const group = add_widget<Button_group>(inner.x, y, inner.w, height);
  Widget_factory const factory;
  auto const bh = factory.bh();
  Place place(group.get());
  factory.create<Button>(&place, factory.wide(), bh, u8"Tilføj post (F3)", &add_item_action, FL_F + 3);
  factory.create<Button>(&place, factory.extra_wide(), bh, u8"Vis/tilføj/fjern bilagsfiler (F4)",
                         &handle_vouchers_action, FL_F + 4);
  // Kept so that the hint about editing lines can start at the same left edge as this button.
  int const draft_x = place.x;
  factory.create<Button>(&place, factory.extra_wide(), bh, u8"Vis fakturakladde (F8)", &show_invoice_action,
                         FL_F + 8);
  place.next_line();
  int const captions_y = place.y;
  for (auto const* caption : {u8"Momspligtigt\nbeløb", u8"Moms", u8"Momsfrit\nbeløb", u8"Total"})
    factory.create<Label>(&place, factory.general(), 2 * bh, caption);
  place.x = draft_x;
  // The width is cut to what is left before the inner right edge, so the hint does not run out of
  // the window.
  factory.create<Label>(&place, std::min(factory.long_text(), inner.x + inner.w - draft_x), 2 * bh,
                        u8"Du kan rette fakturalinjer og ændre rækkefølgen af disse\n"
                        u8"- højreklik med musen eller brug menutasten");
  place.to_leftmargin();
  // Moves past the two-line captions and a small gap. With a field height of 30 the sums start 70
  // below the captions: 60 for the two lines and 10 for the gap.
  place.y = captions_y + 2 * bh + bh / 3;
  make_sum_labels(place, factory);
  place.next_line();
  factory.create<Button>(&place, factory.wide(), bh, u8"Bogfør (F10)", &commit_action, FL_F + 10);
  group->end();
}

void New_invoice_dialogue::start_new_invoice()
{
  draft.invoice_date = Simple_date::today();
  // With 30 days of respite, an invoice of 1 March falls due on 31 March. Draft and field are both
  // set, because update() later reads the due date back from the field.
  draft.due_date =
      draft.invoice_date + Simple_date::Days(static_cast<int>(company->get_respite_days().get_value()));
  date->set_value(draft.invoice_date.iso_u8string());
  due_date_field->set_value(draft.due_date.iso_u8string());
}

void New_invoice_dialogue::update()
{
  try {
    read_upper_block();
    general_callbacks::auto_colour(due_date_field);
    line_table->update_table();
    // If the due date cannot be read and this throws, attention and reference keep their former
    // values and nothing is recalculated.
    draft.due_date = due_date_field->get_interpreted_value();
    attention = attention_field->get_value();
    reference = reference_field->get_value();
    // Runs last, so the calculation sees the draft as the fields now stand.
    recalculate();
  } catch (std::exception const& e) {
    calculation_failed("New_invoice_dialogue::update", e);
  }
}

void New_invoice_dialogue::handle_vouchers() { show_voucher_files(attached); }

fs::path New_invoice_dialogue::generate_invoice(bool draft_pdf)
{
  try {
    // Only a preview checks the form here. For the final PDF, commit() has already done so, and
    // the caller must keep to that order.
    if (draft_pdf) sanity_check();
    // The qualification is needed: inside the class, the plain name would find this member
    // function and not the free one that writes the PDF.
    return quorix::generate_invoice(*company, installation_files.invoice_template_dir_path(), draft, attention,
                                    reference, draft_pdf, Process_tempdir::make_subdir());
  } catch (std::exception const& e) {
    logging::Log_error() << "generate_invoice: " << e.what();
    alert(u8"generering af faktura mislykkedes", e);
    // An empty path tells the caller that it failed and that the user has been told. Both callers
    // test for it before using the path.
    return {};
  }
}

void New_invoice_dialogue::show_invoice()
{
  auto const pdf = generate_invoice(true);
  if (!pdf.empty()) os_open_file(pdf);
}

void New_invoice_dialogue::commit()
{
  // Reads the fields once more, so that what is checked and posted is what they hold now.
  update();
  // Nothing is checked, asked or posted from a window that is no longer shown.
  if (!shown()) return;
  bool const credit = draft.is_credit_note;
  // Both paths are declared outside the try block because the copy made after posting needs them.
  fs::path pdf;
  fs::path folder;
  try {
    sanity_check();
    // Asked for while the book is untouched, so cancelling the chooser ends the attempt with
    // nothing to undo.
    folder = choose_directory(composer() << "Vælg folder, hvortil " << kind(credit) << " (pdf-format) kopieres",
                              user_files->stored_dir(Ravnbok_user_files::latest_invoice_save_key));
    if (folder.empty()) throw std::runtime_error(composer() << "Folder til " << kind(credit) << " ikke valgt");
    // A typed name the chooser let through: better refused before posting
    // than found out when the copy fails.
    require_copy_folder(folder);
    // Remembered only after the folder was accepted, so a refused name is not offered at the next
    // invoice.
    remember_folder(*user_files, Ravnbok_user_files::latest_invoice_save_key, folder);
    // The number was confirmed above: the final PDF asks nothing again.
    pdf = generate_invoice(false);
    // Generation has told the user why; there is nothing to post.
    if (pdf.empty()) return;
    // The posting works on copies of the attached files. If a step below refuses, the dialogue
    // still has its own and the user can try again.
    auto posting = new_invoice_posting_store(draft.invoice_number, pdf, attached);
    check_double_invoice_record();
    // Checks the same entries and the same store that go into the posting, so nothing may change
    // them between the two calls.
    check(draft.calculation.daybook_entries, posting);
    // Must stay the last step of this block. An exception thrown after it would be reported as a
    // failed posting although the invoice is in the book.
    post_invoice(book, draft, posting, true);
  } catch (Stopped_by_the_close const&) {
    // Before anything was posted; logged by the wait it stopped.
    return;
  } catch (std::exception const& e) {
    logging::Log_error() << "New_invoice_dialogue::commit: " << e.what();
    alert(credit ? u8"Fejl ved bogføring af kreditnotaen" : u8"Fejl ved bogføring af fakturaen", e);
    return;
  }

  // Posted: whatever fails from here, the invoice stands in the book.
  bool copied = false;
  try {
    // A failure leaves copied false, and the closing message then tells the user where in the
    // menus the PDF can be fetched.
    copy_invoice_pdf(pdf, folder);
    copied = true;
  } catch (std::exception const& e) {
    logging::Log_error() << "New_invoice_dialogue::commit, copy: " << e.what();
    alert(u8"Fejl ved kopiering af pdf-fil til valgte folder", e);
  }
  message(credit ? (copied ? u8"Kreditnota er bogført og pdf-fil er kopieret til den valgte folder"
                           : u8"Kreditnota er bogført - pdf-fil kan hentes under 'Vis'->'Bilagsfiler'")
                 : (copied ? u8"Fakturaen er bogført og pdf-fil er kopieret til den valgte folder"
                           : u8"Fakturaen er bogført - pdf-fil kan hentes under 'Vis'->'Bilagsfiler'"));
  // Runs whether or not the copy succeeded. A posted draft left in the window could be taken for
  // one still to be posted.
  clean();
}

void New_invoice_dialogue::clear_attached()
{
  try {
    attached.clear();
  } catch (std::exception const& e) {
    logging::Log_error() << "New_invoice_dialogue: attached files not cleared, a new store takes over: " << e.what();
    // The folder is replaced before the store, which is built from it. Leaving the old store in
    // place could carry the last invoice's files over to the next one.
    voucher_folder = Process_tempdir::make_subdir();
    attached = fresh_store(voucher_folder);
  }
}

void New_invoice_dialogue::clean()
{
  clear_upper_block();
  draft.items.clear();
  // A new invoice starts without the last one's attention and reference.
  attention_field->reset();
  reference_field->reset();
  // Must come before update(), which takes the due date from the field this sets.
  start_new_invoice();
  logging::Log_trace() << "clean " << __FILE__ << ":" << __LINE__;
  // The posted invoice has its own copies of these files, so emptying the dialogue's store takes
  // nothing from it.
  clear_attached();
  // Comes after all the clearing, so the table and the sums are worked out again from a draft
  // without lines.
  update();
  customer_picker->take_focus();
}

}  // namespace quorix
