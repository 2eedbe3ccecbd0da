/*
 * Lists the book's voucher files in a table and lets the user open, rename and export them.
 * Opening and renaming work on the record at the cursor, while the two exports differ only in the
 * set of records they hand to the same method. Buttons, double click and the table's menu share
 * the action members, and the handlers give the focus back to the table when done.
 */
#include "ravnbok_gui/registers/vouchers_panel.hpp"

#include <exception>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "quorix/platform.hpp"
#include "quorix/u8path.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"
#include "ravnbok_gui/registers/voucher_files_rules.hpp"
#include "ravnbok_gui/registers/vouchers_table.hpp"
#include "ravnbok_gui/shell/remembered_folder.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/short_text_dialogue.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Vouchers_panel::Vouchers_panel(Book& book_, Vouchers_panel_context& context_, Transaction_or_invoice_number number)
    : book(book_),
      context(context_),
      show_files_action([this] { show_files(); }),
      rename_file_action([this] { rename_file(); }),
      export_selected_files_action([this] { export_selected_files(); }),
      export_all_files_action([this] { export_all_files(); })
{
  logging::Log_trace() << "Vouchers_panel " << __FILE__ << ":" << __LINE__;
  // Must come before the table is created, since the table is built from this context. An invalid
  // number leaves the remembered one in place.
  if (number.is_valid()) context.table.transaction_number = number;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  // The table is given three of the actions; exporting all files is offered by its button alone.
  table = factory.create<Vouchers_table>(inner.x, inner.y, inner.w, inner.h - button_area, book, context.table,
                                         show_files_action, rename_file_action, export_selected_files_action);
  table->end();
  table->set_double_click_action(show_files_action);

  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis fil (F4)", &show_files_action, FL_F + 4);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Eksportér valgte filer (F5)",
                         &export_selected_files_action, FL_F + 5);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Eksportér alle filer (F6)", &export_all_files_action,
                         FL_F + 6);
  place.next_line();
  factory.create<Label>(&place, factory.extra_wide(), factory.bh(), u8"Flere funktioner i menutasten/højre musetast");
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  table->add_print_heading(u8"Oversigt over bilagsfiler");
  table->add_print_heading(book.get_book_name());
  table->take_focus();
}

Vouchers_panel::~Vouchers_panel() = default;

void Vouchers_panel::show_files()
{
  try {
    auto const record = table->get_record_at_cursor();
    if (!record.filename.empty()) {
      // A copy in a temporary directory is opened, so changes made in the other program do not
      // reach the book's stored file. It keeps the stored name, and with it the extension by which
      // the system can choose a program.
      auto const copy = Process_tempdir::make_subdir() / u8path(record.filename);
      // With these options an existing target is an error rather than being replaced, hence the
      // subdirectory made for this copy.
      book.cget_vouchers().copy(record, copy, std::filesystem::copy_options::none);
      os_open_file_or_throw(copy);
    }
  } catch (std::exception const& e) {
    logging::Log_error() << "show_files: " << e.what();
    alert(u8"Bilagsfilen kunne ikke vises", e);
  }
  table->take_focus();
}

void Vouchers_panel::rename_file()
{
  auto const record = table->get_record_at_cursor();
  if (!record.filename.empty()) {
    // The user edits the name without its decoration, while the record itself goes to the book to
    // identify the file.
    auto const before = Vouchers::nondecorated_voucher_file_name(record);
    auto edited = before;
    run_dialogue<Short_text_dialogue>(edited, std::u8string(u8"Omdøb bilag"));
    // An unchanged name, whether accepted or left alone, causes neither a check nor a rename.
    if (edited != before) {
      // A result here is the text of the objection. The edited name is then dropped, and the user
      // has to start the renaming again.
      if (auto const problem = filename_problem(edited)) {
        alert(u8"Problematisk filnavn", *problem);
      } else {
        try {
          book.rename_voucher(record, edited);
        } catch (std::exception const& e) {
          logging::Log_error() << "rename_file: " << e.what();
          alert(u8"Bilagsfilen kunne ikke omdøbes", e);
        }
      }
    }
  }
  // Reached on every path, so the list is read again after a failed rename too.
  table->update_table();
  table->take_focus();
}

void Vouchers_panel::export_selected_files() { export_files(table->get_selected()); }

void Vouchers_panel::export_all_files() { export_files(book.cget_vouchers().get_list()); }

void Vouchers_panel::export_files(std::set<Voucher_record> const& records)
{
  auto& user_files = book.get_user_files();
  auto const folder =
      choose_directory(folder_prompt, user_files.stored_dir(Ravnbok_user_files::latest_voucher_save_key));
  // No folder chosen: nothing is copied and the remembered folder stays as it was.
  if (folder.empty()) {
    table->take_focus();
    return;
  }
  // Files that exist already are asked about one at a time through the choice dialogue, whose
  // button numbers are passed on unchanged.
  auto const outcome = export_voucher_files(book.cget_vouchers(), records, folder,
                                            [](std::u8string const& text, std::u8string const& b1,
                                               std::u8string const& b2, std::u8string const& b3) {
                                              return user_choice(text, b1, b2, b3);
                                            });
  switch (outcome.kind) {
  case Voucher_export_outcome::Kind::stopped:
    alert(u8"Eksport af filer afbrudt");
    break;
  case Voucher_export_outcome::Kind::failed:
    alert(u8"Eksport af bilagsfiler mislykkedes",
          u8"Fejl ved kopiering af filen " + outcome.file + u8": " + outcome.reason);
    break;
  // A complete export gives no message, and neither does one in which files were skipped, since
  // skipping also ends as finished.
  case Voucher_export_outcome::Kind::finished:
    break;
  }
  // Stopped or not, the next export starts in the same folder.
  remember_folder(user_files, Ravnbok_user_files::latest_voucher_save_key, folder);
  table->take_focus();
}

void Vouchers_panel::print() const { table->print(); }

}  // namespace quorix
