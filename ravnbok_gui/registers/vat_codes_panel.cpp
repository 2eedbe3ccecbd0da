/*
 * Shows the book's VAT codes in a text display above one button, which replaces them by the
 * installation's. Display and printout take their lines from the same model function, so they list
 * the same rules. The display holds no codes of its own: after an update its buffer is written
 * again from the book.
 */
#include "ravnbok_gui/registers/vat_codes_panel.hpp"

#include <exception>

#include <FL/Fl_Text_Display.H>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/registers/vat_codes_model.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/page_formatter.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Vat_codes_panel::Vat_codes_panel(Book& book_, Ravnbok_installation_files const& installation_files_)
    : book(book_), installation_files(installation_files_), update_action([this] { update_codes(); })
{
  logging::Log_trace() << "Vat_codes_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  display = factory.create<Whole_word_text<Fl_Text_Display>>(inner.x, inner.y, inner.w, inner.h - button_area);
  display->end();
  // The display only points to the buffer, which is a member of the panel, so the two have to be
  // separated before the buffer is destroyed.
  display->buffer(&buffer);
  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  update_button = factory.create<Button>(&place, 2 * factory.extra_wide(), factory.bh(), update_label, &update_action);
  buttons->end();
  resizable(display);
  end();
  resize_to_fit_parent();
  // Last step, once the display has its buffer and its final size.
  refresh_display();
}

Vat_codes_panel::~Vat_codes_panel()
{
  // The display is deleted with the group, after the buffer it shows.
  ignore_error([this] { display->buffer(nullptr); });
}

void Vat_codes_panel::refresh_display()
{
  buffer.text(as_charptr(vat_codes_text(book.get_book_name(), book.cget_vat_codes()).c_str()));
}

void Vat_codes_panel::update_codes()
{
  // Codes the user has added or changed go with the replacement: only a
  // confirmed choice replaces them.
  if (user_choice(update_question, update_no, update_yes, u8"") != 2) return;
  try {
    book.refresh_vat_codes(installation_files.default_vat_codes_path());
    message(u8"Momskoder er opdateret med momskoder fra Ravnbok installationsfiler");
  } catch (std::exception const& e) {
    logging::Log_error() << "update_codes: " << e.what();
    alert(u8"Fejl under opdatering af momskoder", e);
  }
  // Runs after a failure as well, so the text matches whatever the book then holds.
  refresh_display();
}

void Vat_codes_panel::print() const
{
  try {
    auto printer = Text_printer::user_select_pdf_or_printer(look_and_feel.print_width_chars, Text_printer::portrait);
    // Without a usable printer the method ends with no message.
    if (!printer || !printer->good()) return;
    print(*printer);
    printer.reset();
  } catch (std::exception const& e) {
    logging::Log_error() << "print vat codes: " << e.what();
    alert(Text_printer::error_title, e);
  }
}

// Writes to whatever printer it is given and catches nothing; the overload without arguments turns
// exceptions into an alert.
void Vat_codes_panel::print(Text_printer& printer) const
{
  Page_formatter formatter(printer);
  formatter.add_heading(book.get_book_name());
  formatter.add_heading(u8"Momskoder");
  for (auto const& line : vat_code_lines(book.cget_vat_codes())) formatter << line << '\n';
}

}  // namespace quorix
