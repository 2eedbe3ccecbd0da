/*
 * Shows the report's records in a table above two buttons and, on request, copies the table and
 * writes the records as a CSV file. The button's action runs create_csv(), which asks about a book
 * that is not closed, copies, then leaves the file's name and the writing to write_csv(). The book
 * is held by reference, as the records are, and must outlive the window too.
 */
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"

#include <exception>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/timestamp.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/erst_csv.hpp"
#include "ravnbok_gui/reports/erst_reporting_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

ERST_report_dialogue::ERST_report_dialogue(Book const& book_, std::u8string const& title,
                                           ERST_records const& records_, Output_file_chooser choose_file_)
    : Dialogue_window(title, true, -1),
      book(book_),
      records(records_),
      choose_file(std::move(choose_file_)),
      create_csv_action([this] { create_csv(); }),
      close_action([this] { hide(); })
{
  Widget_factory const f;
  int const controls_height = look_and_feel.button_area_height;
  // The table takes the inner area less the height of the button area, which follows directly
  // below it.
  table = f.create<ERST_reporting_table>(inner.x, inner.y, inner.w, inner.h - controls_height, records);
  table->add_print_heading(title);
  auto const controls = f.create<Button_group>(inner.x, inner.y + inner.h - controls_height, inner.w, controls_height);
  Place place(inner.x, controls->y());
  place.space_down();
  f.create<Button>(&place, f.long_text(), f.bh(), csv_label, &create_csv_action, FL_F + 12);
  place.next_line();
  f.create<Cancel_button>(&place, f.general(), f.bh(), u8"Tilbage (Esc)", &close_action);
  controls->end();
  resizable(table);
  end();
}

ERST_report_dialogue::~ERST_report_dialogue() = default;

void ERST_report_dialogue::create_csv()
{
  // A closed book skips the question. Only 3, the answer for the third button label, goes on; any
  // other answer leaves clipboard and file untouched.
  if (!book.is_closed() && user_choice(u8"Du er ved at oprette en indberetningsfil\n"
                                       u8"for et regnskab, der ikke er afsluttet.",
                                       u8"", u8"&Nej hov, det er en fejl (Esc)", u8"&Ja, det er meningen") != 3)
    return;
  // Done before the file chooser opens: the copy stays on the clipboard even when the user gives
  // up choosing a file or the writing fails.
  table->copy_all_to_clipboard();
  try {
    write_csv();
  } catch (std::exception const& e) {
    logging::Log_error() << "ERST_report_dialogue::create_csv: " << e.what();
    alert(erst_csv_error_title, e);
  }
}

void ERST_report_dialogue::write_csv()
{
  auto const path = choose_file(
      u8"Vælg navn og placering for indberetningsfil - OBS: SKAL hedde '.csv' til efternavn", u8"csv-fil\t*.csv",
      erst_csv_suggested_name(book.get_book_name(), timestamp::local_condensed()), u8".csv", {});
  if (path.empty()) return;
  // The warning does not stop the writing: the file gets the chosen name even without the
  // extension.
  if (!has_csv_extension(path)) alert(erst_csv_extension_warning_title, erst_csv_extension_warning(path));
  write_erst_csv(path, records);
}

}  // namespace quorix
