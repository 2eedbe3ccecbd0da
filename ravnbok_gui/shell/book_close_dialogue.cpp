/*
 * Collects the name and last day of the next period and then has close_book make the successor
 * book. The constructor checks the old book, fills the form with proposals and ends with update(),
 * which copies the typed values into new_name and new_end. The OK handler calls update() again,
 * checks both values and assigns the result to the caller's new_book. Errors in that handler end
 * in a message box with the form still open, while errors in the constructor go to the caller.
 */
#include "ravnbok_gui/shell/book_close_dialogue.hpp"

#include <exception>
#include <stdexcept>

#include <FL/Fl_Input.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/year_end_close.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The widgets are given the addresses of the three action members, not copies, so these members
// must stay in place as long as a widget can call them.
Book_close_dialogue::Book_close_dialogue(Ravnbok_user_files& user_files_, General_settings const& general_settings_,
                                         Temporary_settings const& temporary_settings_, Book& old_book_,
                                         Book& new_book_, std::u8string const& title)
    : Dialogue_window(5, title, true, -1),
      user_files(user_files_),
      general_settings(general_settings_),
      temporary_settings(temporary_settings_),
      old_book(old_book_),
      new_book(new_book_),
      cancel_action([this] { hide(); }),
      ok_action([this] { ok_button_handler(); }),
      update_action([this] { update(); })
{
  logging::Log_trace() << "Book_close_dialogue " << __FILE__ << ":" << __LINE__;
  new_start = next_period_first_day(old_book);
  // The caller's object is emptied before the check below can throw, so neither a refusal nor a
  // cancel leaves an earlier book in it to be taken for a result.
  new_book = Book();
  check_book_may_be_closed(old_book);

  Widget_factory const factory;
  Place place;
  place.next_line();
  factory.create<Label>(&place, factory.text(), factory.bh(), u8"Navn på det ny regnskab for næste periode:");
  place.next_line();
  name_field = factory.create<any_input_field>(&place, factory.text(), factory.bh());
  // A name without a year is proposed as it is; the book index refuses it.
  auto proposed = old_book.compose_new_book_name();
  name_field->set_value(proposed.empty() ? old_book.get_book_name() : proposed);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Startdato");
  start_field = factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh());
  start_field->set_value(new_start.iso_u8string());
  start_field->set_readonly(true);
  // It follows from the old period: shown on the window's own background,
  // it does not invite typing.
  start_field->colour(static_cast<unsigned>(look_and_feel.background));
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Slutdato");
  end_field = factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh(),
                                                                    &update_action);
  // The proposal moves the old last day one year ahead: a period ending 2024-12-31 gives
  // 2025-12-31. It does not copy the old period's length, so after a period of 18 months the
  // proposal is still one year on.
  auto proposed_end = old_book.get_date_to();
  proposed_end += Simple_date::Years(1);
  end_field->set_value(proposed_end.iso_u8string());
  place.next_line();
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<OK_button>(&place, factory.general(), factory.bh(), &ok_action);
  end();
  fit_to_form();
  update();
}

Book_close_dialogue::~Book_close_dialogue() = default;

// Reads the fields into new_name and new_end. Only the end date field calls this on a change; the
// name has no callback, so its member is out of date until the next call.
void Book_close_dialogue::update()
{
  general_callbacks::auto_colour(end_field);
  new_name = name_field->canonical();
  new_end = end_field->get_interpreted_value();
  // Comes after auto_colour so that its colour wins for a proper date that lies too early. The end
  // must be later than the start: with a start of 2025-01-01, an end of 2025-01-01 is marked and
  // 2025-01-02 is not.
  if (new_end.is_valid() && !(new_start < new_end)) end_field->color(look_and_feel.colours.error.background);
}

void Book_close_dialogue::ok_button_handler()
{
  // Stays null unless one of the form's own checks fails, so an error from close_book moves the
  // focus to no particular field.
  Fl_Widget* focus = nullptr;
  try {
    update();
    if (!new_end.is_valid() || !(new_start < new_end)) {
      focus = &end_field->text_input();
      throw std::runtime_error("Ugyldig slutdato");
    }
    if (new_name.empty()) {
      focus = &name_field->text_input();
      throw std::runtime_error("Det nye regnskab skal have et navn");
    }
    // The assignment happens only when close_book returns. If it throws, new_book keeps the empty
    // book from the constructor and hide() is skipped, so the user can correct the form and try
    // again.
    new_book = close_book(old_book, user_files, general_settings, temporary_settings, new_name, new_end);
    hide();
  } catch (std::exception const& e) {
    logging::Log_error() << "Fejl ved afslutning af regnskab: " << e.what();
    alert(error_title, e);
    if (focus) focus->take_focus();
  }
}

// Tells of the opening entries as drafts with voucher number 1 and quotes menu names, so a change
// to either must be followed here.
std::u8string year_end_close_done_text(std::u8string const& old_name, std::u8string const& new_name)
{
  return u8"Regnskabet \"" + old_name + u8"\" er nu afsluttet\n" + u8"og regnskabet \"" + new_name +
         u8"\" er oprettet for næste regnskabsperiode.\n" + u8"\n" +
         u8"Primoposterne for det ny regnskab er indsat som kladdeposter\n" +
         u8"med bilagsnummer 1 (dette kan du ændre, hvis det ikke er passende for dig)\n" + u8"\n" +
         u8"Når du bogfører disse kladdeposter, skal du åbne for posteringer på første dag i\n" +
         u8"regskabsåret. Dette gør du under \"Indstillinger\"->\"Midlertidige indstillinger\".\n" + u8"\n" +
         u8"Det er muligt at postere i det \"gamle\" regnskab, men det kræver, at du ændrer en\n" +
         u8"\"revisorindstilling\" under \"Indstillinger\"->\"Midlertidige indstillinger\".\n";
}

}  // namespace quorix
