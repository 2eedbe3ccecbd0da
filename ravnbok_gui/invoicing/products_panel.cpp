/*
 * Shows a sorted copy of the book's products in a table and passes the user's changes on to the
 * book. An addition or an edit is made on a local product in the dialogue and handed to the book
 * only afterwards. A failed store gives an alert, and show_by_name() then reloads the list, so
 * that the table shows what the book really holds. The uuid in the context carries the cursor's
 * place from one panel to the next.
 */
#include "ravnbok_gui/invoicing/products_panel.hpp"

#include <exception>

#include <FL/Enumerations.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/edit_product_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/products_table.hpp"
#include "ravnbok_gui_base/sort_by_shortcut.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The buttons take the addresses of the action members, so these must live as long as the buttons
// do. The context is held by reference through its string and must outlive the panel, because the
// destructor writes to it.
Products_panel::Products_panel(Book& book_, Products_panel_context& context)
    : book(book_),
      read_only(book_.is_read_only() || book_.is_closed()),
      remembered_uuid(context.remembered_uuid),
      add_product_action([this] { add_product(); }),
      show_product_action([this] { show_product(); }),
      edit_product_action([this] { edit_product(); }),
      delete_products_action([this] { delete_products(); })
{
  logging::Log_trace() << "Products_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  // The table gets the height left above the buttons: with inner.h 600 and a button area of 60 it
  // is 540 high.
  table = factory.create<Products_table>(inner.x, inner.y, inner.w, inner.h - button_area, products,
                                         show_product_action, edit_product_action, delete_products_action, read_only)
              .get();
  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  logging::Log_trace() << "pbig: " << place.to_string();
  if (!read_only) {
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Ny vare", &add_product_action);
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Redigér vare", &edit_product_action);
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Slet vare (DEL)", &delete_products_action,
                           FL_Delete);
    place.next_line();
    factory.create<Label>(&place, factory.long_text(), factory.bh(), hint_label);
  }
  logging::Log_trace() << "p: " << place.to_string();
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  table->clear_print_headings();
  table->add_print_heading(u8"Varer");
  table->add_print_heading(book.get_book_name());
  table->set_double_click_action(show_product_action);
  show_by_name(remembered_uuid);
}

Products_panel::~Products_panel()
{
  // An exception leaving a destructor would end the program, so a failure here only loses the new
  // cursor place. With nothing selected the old uuid stays.
  try {
    auto const selected = table->get_result();
    if (!selected.empty()) remembered_uuid = selected.front().uuid;
  } catch (...) {
  }
}

void Products_panel::show_by_name(std::string const& uuid)
{
  // The vector must be refilled and sorted before the table populates itself.
  products = book.cget_products();
  sort_by_shortcut(products);
  table->populate(uuid);
  table->take_focus();
  // The constructor passes remembered_uuid itself as the argument; assigning the string to itself
  // does no harm.
  remembered_uuid = uuid;
}

void Products_panel::add_product()
{
  oops::precondition(!read_only, "add_product", "!read_only");
  Product product;
  run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Ny vare", product, false);
  // A product still empty after the dialogue means there is nothing to add, and the list is left
  // as it is.
  if (product.empty()) return;
  try {
    book.add_product(product);
  } catch (std::exception const& e) {
    alert(composer() << "Fejl ved tilføjelse af vare:\n" << e.what());
  }
  // Runs after a failure too; the uuid is then not in the list, and the cursor goes to the first
  // row.
  show_by_name(product.uuid);
}

void Products_panel::show_product()
{
  auto const selected = table->get_result();
  if (!selected.empty()) {
    auto product = selected.front();
    run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Vis vare", product, true);
  }
  table->take_focus();
}

void Products_panel::edit_product()
{
  // The table is handed the edit and delete actions even in a read-only book, so the rule is
  // checked here too and not left to the absent buttons.
  oops::precondition(!read_only, "edit_product", "!read_only");
  auto const selected = table->get_result();
  if (!selected.empty()) {
    auto product = selected.front();
    run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Redigér vare", product,
                                        false);
    // An unchanged product is neither written nor reloaded. The comparison works because the
    // dialogue edited a copy.
    if (product != selected.front()) {
      try {
        book.update_product(product);
      } catch (std::exception const& e) {
        alert(composer() << "Fejl ved redigering af vare:\n" << e.what());
      }
      show_by_name(product.uuid);
    }
  }
  table->take_focus();
}

void Products_panel::delete_products()
{
  oops::precondition(!read_only, "delete_products", "!read_only");
  auto const selected = table->get_result();
  if (!selected.empty()) {
    composer question;
    question << "Bekræft sletning af:\n";
    for (auto const& product : selected) question << product.shortcut << ": " << product.text << "\n";
    // Only the second answer deletes.
    if (user_choice(question, u8"Nej, fortryd (Esc)", u8"Sle&t", u8"") == 2) {
      for (auto const& product : selected) {
        // Each product has its own try: if the second of three fails, the first and third are
        // still deleted and one alert is shown.
        try {
          book.delete_product(product);
        } catch (std::exception const& e) {
          alert(composer() << "Fejl ved sletning af vare:\n" << e.what());
        }
      }
      show_by_name("");
    }
  }
  table->take_focus();
}

void Products_panel::print() const { table->print(); }

}  // namespace quorix
