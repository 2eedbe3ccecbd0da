/*
 * Builds a window with the table of voucher files above a strip of buttons, and carries out what
 * the buttons ask for. Adding files or notes goes through Daybook_vouchers_dialogue_common, after
 * which the table is reread. Showing and exporting read through the voucher store and leave the
 * list as it is, while deletion is handed to the table. A failed show or export ends in a log line
 * and an alert, so the dialogue goes on.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"

#include <exception>
#include <filesystem>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "quorix/platform.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/daybook/create_note_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue_common.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_table.hpp"
#include "ravnbok_gui/shell/remembered_folder.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The null store selects the book's own files, and the default number stands for no fixed one, so
// files added here are not tied to a voucher beforehand.
Daybook_vouchers_dialogue::Daybook_vouchers_dialogue(Book& book)
    : Daybook_vouchers_dialogue(book, nullptr, u8"Ravnbok - " + book.get_book_name() + u8" - Bilagsfiler hørende til kassekladden",
                                Transaction_or_invoice_number(), u8"Esc: tilbage til kassekladden")
{
}

// The buttons are handed the addresses of the action members, so the actions must stay members of
// the dialogue and be set by the time a button can be pressed. The table is made before the
// buttons and is what the delete and reread actions work on.
Daybook_vouchers_dialogue::Daybook_vouchers_dialogue(Book& book_, Daybook_vouchers* store_, std::u8string title,
                                                     Transaction_or_invoice_number number, std::u8string help)
    : Dialogue_window(title, true, -1),
      book(book_),
      store(store_),
      files(book_, store_),
      fixed_number(number),
      add_file_action([this] { add_file_handler(); }),
      add_note_action([this] { add_note_handler(); }),
      show_file_action([this] { show_file_handler(); }),
      export_files_action([this] { export_files_handler(); })
{
  int const buttons_h = look_and_feel.button_area_height;
  // The table gets the height that the strip leaves over: with an inner height of 600 and a strip
  // of 120 it is 480 high, and the strip starts right below it.
  files_table = add_widget<Daybook_vouchers_table>(inner.x, inner.y, inner.w, inner.h - buttons_h, book, store,
                                                   fixed_number, show_file_action)
                    .get();
  delete_files_action = [this] { files_table->delete_selected_files_handler(); };
  reread_action = [this] { files_table->update_table(); };
  make_buttons(help);
  // The table takes up a change of the window's height, while the button strip below keeps its
  // own.
  resizable(files_table);
  files_table->add_print_heading(u8"Oversigt over kladdebilagsfiler");
  files_table->add_print_heading(book.get_book_name());
  files_table->take_focus();
}

Daybook_vouchers_dialogue::~Daybook_vouchers_dialogue() = default;

// F5 has no visible button: a label without size or text carries the key and runs reread_action.
// It is made only when there is no valid fixed number.
void Daybook_vouchers_dialogue::make_buttons(std::u8string const& help)
{
  int const buttons_h = look_and_feel.button_area_height;
  auto const group = add_widget<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
  Widget_factory const factory;
  Place place(group.get());
  // Three rows of buttons share the area; the half line step left over goes
  // above them, away from the table.
  place.down_nospacing((buttons_h - 3 * place.line_step) / 2);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Vis fil (nyt vindue)", &show_file_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Tilføj fil(er) (F4)", &add_file_action,
                         FL_F + 4);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Tilføj notat (F8)", &add_note_action, FL_F + 8);
  // Three button heights tall, so the help text runs down beside the rows that follow.
  factory.create<Label>(&place, factory.wide(), 3 * factory.bh(), voucher_files_help_text(help));
  // With a fixed number every file has the same one: there is no order to
  // restore.
  if (!fixed_number.is_valid()) factory.create<Active_label>(&place, 0, 0, u8"", &reread_action, FL_F + 5);
  place.next_line();
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"Sle&t valgte", &delete_files_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Eksportér filer", &export_files_action);
  // An empty label stands under the third button of the first row, so that this row too fills
  // three general widths.
  factory.create<Label>(&place, factory.general(), factory.bh());
  place.next_line();
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(),
                        u8"Filer kan også tilføjes med \"træk og slip\".");
  group->end();
}

void Daybook_vouchers_dialogue::add_file_handler()
{
  auto& user_files = book.get_user_files();
  auto const chosen = choose_multiple_files(u8"Vælg fil(er), der skal tilføjes som bilag",
                                            user_files.stored_dir(Ravnbok_user_files::latest_voucher_load_key));
  // A refused file ends in an alert inside the call, so the files after it are still tried.
  for (auto const& file : chosen) Daybook_vouchers_dialogue_common::add_daybook_voucher(book, store, fixed_number, file);
  // front() needs the test for an empty choice, which also leaves the remembered folder alone.
  // Otherwise the first file's folder is where the next choice starts, even if that file was
  // refused.
  if (!chosen.empty())
    remember_folder(user_files, Ravnbok_user_files::latest_voucher_load_key, chosen.front().parent_path());
  files_table->update_table();
}

void Daybook_vouchers_dialogue::add_note_handler()
{
  std::filesystem::path note;
  run_dialogue<Create_note_dialogue>(note);
  // A path still empty after the dialogue means that there is no note to add.
  if (!note.empty()) Daybook_vouchers_dialogue_common::add_daybook_voucher(book, store, fixed_number, note);
  files_table->update_table();
}

void Daybook_vouchers_dialogue::show_file_handler()
{
  auto const selected = files_table->get_selected();
  try {
    for (auto const& record : selected) {
      // A folder is asked for with each file because copy_to_show fails on a name already taken:
      // two selected files both called bon.pdf would collide in a shared one.
      auto const copy = files.copy_to_show(record, Process_tempdir::make_subdir());
      logging::Log_debug() << "show_file_handler: " << copy;
      // Not the silent opener: a file the user asked to see and that no
      // viewer shows must be told of.
      os_open_file_or_throw(copy);
    }
  } catch (std::exception const& e) {
    logging::Log_error() << "show_file_handler: " << e.what();
    alert(u8"Bilagsfilen kunne ikke vises", e);
  }
  files_table->take_focus();
}

void Daybook_vouchers_dialogue::export_files_handler()
{
  auto& user_files = book.get_user_files();
  auto const folder = choose_directory(u8"Vælg den mappe hvortil bilagsfilerne skal kopieres",
                                       user_files.stored_dir(Ravnbok_user_files::latest_voucher_save_key));
  if (!folder.empty()) {
    try {
      // The error comes only after every file has been tried, so the alert below can appear
      // although some files were exported.
      files.export_all(folder);
    } catch (std::exception const& e) {
      logging::Log_error() << "export_files_handler: " << e.what();
      alert(u8"Eksport af bilagsfiler mislykkedes", e);
    }
    // Reached after a failed export too, since the error is dealt with above; the next export then
    // starts from the folder chosen now.
    remember_folder(user_files, Ravnbok_user_files::latest_voucher_save_key, folder);
  }
  files_table->take_focus();
}

}  // namespace quorix
