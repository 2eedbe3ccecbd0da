/*
 * Builds the form from a name, two dates and a chart choice, and creates the book from them on OK.
 * Both date fields share one callback that colours the pair as the user types, but the binding
 * check runs on OK. There the inputs are checked first, then the chart is located, which may open
 * a further chooser, and the book is created last. The form hides only after that success, so a
 * refusal, an error or a cancelled choice leaves it open for another try.
 */
#include "ravnbok_gui/shell/new_book_dialogue.hpp"

#include <exception>
#include <string>
#include <utility>

#include <FL/Fl_Input.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_gui/shell/main_menu.hpp"
#include "ravnbok_gui/shell/new_book_rules.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

New_book_dialogue::New_book_dialogue(Ravnbok_installation_files const& installation_files_,
                                     General_settings const& general_settings_,
                                     Temporary_settings const& temporary_settings_, Ravnbok_user_files& user_files_,
                                     Book& result_, Book_name_chooser choose_book_)
    : Dialogue_window(8, title, true, -1),
      installation_files(installation_files_),
      general_settings(general_settings_),
      temporary_settings(temporary_settings_),
      user_files(user_files_),
      layouts(installation_files_),
      result(result_),
      choose_book(std::move(choose_book_)),
      cancel_action([this] { hide(); }),
      ok_action([this] { ok_button_handler(); }),
      date_action([this] { date_field_handler(); })
{
  logging::Log_trace() << "New_book_dialogue " << __FILE__ << ":" << __LINE__;
  // Emptied before any widget exists: a book the caller passed in is gone even when the user
  // cancels.
  result = Book();

  Widget_factory const factory;
  Place place;
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Regnskabsnavn");
  name_field = factory.create<any_input_field>(&place, 2 * factory.wide(), factory.bh());
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Startdato");
  // Both date fields get the same action, so a change to either one judges the pair anew.
  start_field =
      factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh(), &date_action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Slutdato");
  end_field = factory.create<interpreted_input_field<Simple_date>>(&place, factory.date(), factory.bh(), &date_action);
  place.next_line();
  factory.create<Label>(&place, factory.general(), factory.bh(), u8"Kontoplan");
  layout_choice = factory.create<Fl_Choice>(&place, 2 * factory.wide(), factory.bh());
  // Chart names are file names: a "/" or "\" in them must not make a submenu.
  for (auto const& name : layouts.names()) layout_choice->add(menu_path_label(name).c_str());
  // The order matters, for chart_source tells the entries apart by position alone. With three
  // installed charts, entries 0 to 2 are those, 3 is the copy and 4 the user's own file.
  layout_choice->add(menu_path_label(copy_chart_entry).c_str());
  layout_choice->add(menu_path_label(own_chart_entry).c_str());
  layout_choice->value(0);
  place.next_line();
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<OK_button>(&place, factory.general(), factory.bh(), &ok_action);
  end();
}

New_book_dialogue::~New_book_dialogue() = default;

void New_book_dialogue::date_field_handler()
{
  // Must come before the pair is judged: the error colours below are laid over what this sets.
  general_callbacks::auto_colour(start_field);
  general_callbacks::auto_colour(end_field);
  auto const first_day = start_field->get_interpreted_value();
  auto const last_day = end_field->get_interpreted_value();
  // The pair is judged once both dates are valid. Equal dates count as wrong too, as in
  // check_new_book.
  if (first_day.is_valid() && last_day.is_valid() && !(first_day < last_day)) {
    start_field->color(look_and_feel.colours.error.background);
    end_field->color(look_and_feel.colours.error.background);
  }
  start_field->redraw();
  end_field->redraw();
}

std::filesystem::path New_book_dialogue::chosen_chart(Book_owner& copied_from)
{
  auto const entry = static_cast<std::size_t>(layout_choice->value());
  switch (chart_source(entry, layouts.names().size())) {
  case Chart_source::installed: return layouts.chosen_layout(entry);
  case Chart_source::copy_of_book: {
    // Until a chooser is bound there is no list to pick from: as cancelled.
    if (!choose_book) return {};
    auto const name = choose_book(copy_chart_question, user_files.get_book_names());
    if (name.empty()) return {};
    // Handed to the caller's owner rather than a local one, because the caller reads the chart
    // file only after this method has returned.
    copied_from = user_files.get_book(name);
    return Book_paths(copied_from.get_book_folder()).layout();
  }
  case Chart_source::own_file:
    return choose_input_file(u8"Vælg egen kontoplan", u8"csv-fil i utf8 format\t*.csv", {});
  }
  return {};
}

void New_book_dialogue::ok_button_handler()
{
  Fl_Widget* focus = nullptr;
  try {
    auto const name = name_field->canonical();
    auto const first_day = start_field->get_interpreted_value();
    auto const last_day = end_field->get_interpreted_value();
    // The inner catch only notes which field to return to and rethrows; the outer one shows the
    // message, as for other errors.
    try {
      check_new_book(name, first_day, last_day);
    } catch (New_book_refused const& refused) {
      auto const field = refused.field;
      focus = field == New_book_field::name    ? &name_field->text_input()
              : field == New_book_field::start ? &start_field->text_input()
                                               : &end_field->text_input();
      throw;
    }
    Book_owner copied_from;
    auto const chart = chosen_chart(copied_from);
    // A cancelled choice is no error: the form stays open without a message and keeps its entries.
    if (chart.empty()) return;
    Layout const layout(chart);
    Vat_codes const vat_codes(installation_files.default_vat_codes_path());
    // Assigned only once the constructor has succeeded. If it throws, or reading the chart does,
    // the result stays empty and the hide is skipped.
    result = Book(user_files, general_settings, temporary_settings, name, first_day, last_day, layout, vat_codes, {},
                  Customers(), {}, {}, Book::Debtor_accounting_info(), Company_information());
    hide();
  } catch (std::exception const& e) {
    logging::Log_debug() << "New_book_dialogue: " << e.what();
    alert(error_title, e);
    // Null unless check_new_book refused a field, so an error from the chart or the creation moves
    // no focus.
    if (focus) focus->take_focus();
  }
}

}  // namespace quorix
