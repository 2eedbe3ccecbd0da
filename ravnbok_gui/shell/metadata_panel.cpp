/*
 * Builds the form for a book's master data and keeps it in step with the book through two
 * snapshots: saved holds what the book has, edited what the fields say. Populating writes saved
 * into the fields, and updating reads the fields back into edited and sets the buttons by
 * comparing the two. Committing applies the difference to the book and takes a new snapshot from
 * it. Fields that depend on debtor accounting or remote backup may be absent, and their pointers
 * are then null.
 */
#include "ravnbok_gui/shell/metadata_panel.hpp"

#include <exception>
#include <initializer_list>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/shell/main_menu.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/page_formatter.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The widgets are given the addresses of the action members, and the actions capture this, so the
// panel must stay at one address while its widgets live. Both snapshots start from the book and
// are therefore equal at first.
Metadata_panel::Metadata_panel(Book& book_, bool remote_backup_)
    : book(book_),
      remote_backup(remote_backup_),
      saved(book_),
      edited(book_),
      populate_action([this] { populate(); }),
      commit_action([this] { commit(); }),
      update_action([this] { update(); })
{
  logging::Log_debug() << "Metadata_panel ctor";
  Widget_factory const factory;
  auto const group = factory.create<Control_rows>(inner.x, inner.y, inner.w, inner.h);
  place_controls_below(group);
  Place place(group.get());
  auto const name_label = factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Regnskabsnavn");
  name_field = factory.create<any_input_field>(&place, factory.text(), factory.bh(), &update_action);
  group->keep_together(name_label, name_field);
  place.next_line();
  auto const start_label = factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Startdato");
  start_field =
      factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh(), &update_action);
  group->keep_together(start_label, start_field);
  place.next_line();
  auto const end_label = factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Slutdato");
  end_field =
      factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh(), &update_action);
  group->keep_together(end_label, end_field);
  place.next_line();
  last_update_label = factory.create<Label>(&place, factory.text(), factory.bh());
  place.next_line();
  last_backup_label = factory.create<Label>(&place, factory.text(), factory.bh());
  place.next_line();
  // Without debtor accounting the invoice number field is not created and its pointer stays null,
  // which is why each later use tests it.
  if (book.debtor_accounting_is_used()) {
    group->stretch(factory.create<Label>(&place, inner.w, factory.bh(),
                                         u8"Debitorregnskab benyttes, samlekonto er " +
                                             book.get_debtor_account().get_friendly_display_string()));
    place.next_line();
    auto const number_label = factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Næste fakturanummer");
    next_invoice_number_field = factory.create<interpreted_input_field<Invoice_number>>(
        &place, factory.general(), factory.bh(), &update_action);
    group->keep_together(number_label, next_invoice_number_field);
    factory.create<Label>(&place, factory.text(), factory.bh(), u8"(eventuelle kreditnotaer bruger samme nummerserie)");
    place.next_line();
  }
  if (book.is_closed()) {
    factory.create<Label>(&place, factory.wide(), factory.bh(), u8"Regnskabet er afsluttet");
    place.next_line();
  }
  read_only_check = factory.create<FLButton<Fl_Check_Button>>(&place, factory.wide(), factory.bh(),
                                                              u8"Regnskabet er skrivebeskyttet", &update_action);
  place.next_line();
  // As with the invoice field, remote_label stays null when remote backup is not in use, and
  // populate tests for that.
  if (remote_backup) {
    remote_label = factory.create<Label>(&place, inner.w, factory.bh());
    group->stretch(remote_label);
    place.next_line();
  }
  revert = factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Fortr&yd ændringer", &populate_action);
  save = factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Gem ændringer", &commit_action);
  place.next_line();
  // The buttons follow the fields while the user types.
  for (any_input_field* const field :
       std::initializer_list<any_input_field*>{name_field, start_field, end_field, next_invoice_number_field})
    if (field) field->report_every_change();
  // FLTK adds new widgets to the current group until end() makes its parent current again, so the
  // inner group is closed before the panel.
  group->end();
  resizable(group);
  end();
  resize_to_fit_parent();
  group->take_focus();
  // Comes last because it writes to the fields, labels and buttons made above.
  populate();
}

Metadata_panel::~Metadata_panel() = default;

// Puts the fields back to the saved snapshot, dropping what was typed. The two time stamps and the
// remote backup text come straight from the book, as they cannot be edited here.
void Metadata_panel::populate()
{
  name_field->set_value(saved.name);
  start_field->set_value(saved.start.iso_u8string());
  end_field->set_value(saved.end.iso_u8string());
  if (next_invoice_number_field) next_invoice_number_field->set_value(saved.next_invoice_number.to_u8string());
  last_update_label->set_value(u8"Senest opdateret: " + book.get_last_update_time().iso_u8string());
  last_backup_label->set_value(u8"Senest sikkerhedskopieret: " + book.get_last_backup_time().iso_u8string());
  if (remote_label)
    if (auto const remote = remote_backup_text(book.get_metadata()); !remote.empty()) remote_label->set_value(remote);
  read_only_check->value(saved.write_protected ? 1 : 0);
  // Reads the fields back into edited, so the buttons fit the new contents without relying on the
  // setters to report a change.
  update();
}

void Metadata_panel::update()
{
  general_callbacks::auto_colour_once_left(start_field);
  general_callbacks::auto_colour_once_left(end_field);
  if (next_invoice_number_field) general_callbacks::auto_colour_once_left(next_invoice_number_field);
  edited.name = name_field->canonical();
  edited.start = start_field->get_interpreted_value();
  edited.end = end_field->get_interpreted_value();
  // Without the field, edited keeps the number it got from the book, so the comparison below does
  // not see a change the user could not have made.
  if (next_invoice_number_field) edited.next_invoice_number = next_invoice_number_field->get_interpreted_value();
  edited.write_protected = read_only_check->value() != 0;
  // Compares values, not whether something was typed: moving the end date from 2024-12-31 to
  // 2024-12-30 turns reverting on, and typing the old date again turns both buttons off.
  if (edited == saved) {
    revert->deactivate();
    save->deactivate();
    return;
  }
  revert->activate();
  // Changed but invalid input, such as an empty name, can be reverted but not saved.
  if (edited.is_valid(book))
    save->activate();
  else
    save->deactivate();
}

// Hands the edits to the settings with user_choice as the way to ask, so the settings code needs
// no dialogue of its own. A declined question is not an error: the book is unchanged, and the
// reload below puts its values back in the fields.
void Metadata_panel::commit()
{
  try {
    edited.commit_changed_with_respect_to(
        saved, book, [](std::u8string const& text, std::u8string const& b1, std::u8string const& b2,
                        std::u8string const& b3) { return user_choice(text, b1, b2, b3); });
    // Taken from the book rather than from edited, so the form shows what the book really holds
    // after the change.
    saved = Metadata_settings(book);
    edited = saved;
    populate();
  } catch (std::exception const& e) {
    // The fields keep what was typed, to be mended; reverting shows the
    // book as it is.
    saved = Metadata_settings(book);
    // Compares the typed values with the book as it is after the failure, so the buttons are right
    // before the alert opens.
    update();
    alert(error_title, e);
  }
  // Runs after success and failure alike, and takes the name from the book, not from the field.
  show_title();
}

void Metadata_panel::show_title()
{
  // Null while the panel is not inside a window; there is no title to set then.
  auto* const top = window();
  if (!top) return;
  if (auto const title = window_title(now_showing_type::metadata, book.get_book_name()))
    top->copy_label(as_charptr(title->c_str()));
}

void Metadata_panel::print() const
{
  // Prints what the book holds; edits not yet saved do not appear.
  if (!book.is_valid()) return;
  try {
    auto printer = Text_printer::user_select_pdf_or_printer(look_and_feel.print_width_chars, Text_printer::landscape);
    if (!printer || !printer->good()) return;
    {
      // The inner block ends the formatter before the printer it writes to is released below.
      Page_formatter formatter(*printer);
      formatter.add_heading(u8"Stamdata");
      formatter.add_heading(book.get_book_name());
      formatter << metadata_printout(book, remote_backup);
    }
    printer.reset();
  } catch (std::exception const& e) {
    logging::Log_error() << "print_metadata: " << e.what();
    alert(Text_printer::error_title, e);
  }
}

}  // namespace quorix
