/*
 * Shows the book's customers above rows of buttons and turns each choice into a dialogue, a change
 * to the book or a request to the owner. The panel holds its own sorted copy of the customers, and
 * the table points at that copy. Changes go to the book first; update then reads the copy anew,
 * refreshes the table and sets the cursor by uuid. The context, which must outlive the panel,
 * carries the chosen uuid on to the next panel built with it.
 */
#include "ravnbok_gui/invoicing/customers_panel.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include <FL/Enumerations.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/invoicing/customer_import.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/edit_customer_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/sort_by_shortcut.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The letters follow the order in which the import reads the fields: A is field 0, the shortcut,
// and K is field 10, the second note. A change of order there must be made here too.
constexpr char8_t const* import_description =
    u8"Filen skal være en csv-fil i utf-8 kodning, og kolonnerne indlæses som følger:\n"
    u8"A  genvej\nB  navn\nC  email\nD  telefon\nE  adresse 1\nF  adresse 2\nG  adresse 3\nH  adresse 4\n"
    u8"I  cvr\nJ  note 1\nK  note 2\n"
    u8"Øverste linje overspringes (overskrift)";

}  // namespace

// The result's distance from begin() serves as a table row, so the vector must be in the order
// shown; end() means that no customer has the uuid.
std::vector<Customer>::iterator find_by_uuid(std::vector<Customer>& customers, std::string const& uuid)
{
  return std::find_if(customers.begin(), customers.end(),
                      [&uuid](Customer const& customer) { return customer.internal_uuid == uuid; });
}

// Whether the book can be changed is settled here once, and decides which buttons and menu items
// exist. The buttons get the addresses of the action members, while the table gets copies of them.
// The customers are first sorted by the update at the end, which needs the table to be there.
Customers_panel::Customers_panel(Customers_panel_requests requests_, Book& book_, Customers_panel_context& context_)
    : requests(std::move(requests_)),
      book(book_),
      customers(book_.cget_customers().get_all()),
      context(context_),
      read_only(book_.is_read_only() || book_.is_closed()),
      add_customer_action([this] { add_customer(); }),
      add_from_file_action([this] { add_from_file(); }),
      show_customer_action([this] { show_customer(); }),
      edit_customer_action([this] { edit_customer(); }),
      delete_customers_action([this] { delete_customers(); }),
      show_invoices_action([this] { show_invoices(); }),
      show_customer_account_action([this] { show_customer_account(); }),
      show_all_action([this] { show_all(); })
{
  logging::Log_trace() << "Customers_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  create_table(inner.x, inner.y, inner.w, inner.h - button_area);

  // create_table has closed the group with end(), so it is opened again for the buttons.
  begin();
  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis kundek&onto", &show_customer_account_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis fak&turaer", &show_invoices_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Vis &kunde", &show_customer_action);
  if (!read_only)
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Slet kunde (DEL)", &delete_customers_action,
                           FL_Delete);
  place.next_line();
  // The handlers behind these buttons demand a book that can be changed, so a read-only or closed
  // book must not offer them.
  if (!read_only) {
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Ny kunde", &add_customer_action);
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"&Redigér kunde", &edit_customer_action);
    factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Tilføj poster fra &csv-fil",
                           &add_from_file_action);
  }
  show_all_check =
      factory.create<FLButton<Fl_Check_Button>>(&place, factory.wide(), factory.bh(), u8"Vis &alle felter",
                                                &show_all_action)
          .get();
  place.next_line();
  factory.create<Label>(&place, factory.long_text(), factory.bh(), hint_label);
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  update(context.uuid);
}

// The table is still there, since child widgets go with the base class after this body. Reading
// the selection copies customers and may throw; an exception leaving a destructor would end the
// program, so it is dropped and the context keeps its former uuid.
Customers_panel::~Customers_panel()
{
  try {
    auto const chosen = selected();
    context.uuid = chosen.empty() ? std::string() : chosen.front().internal_uuid;
  } catch (...) {
  }
}

// Builds the table from the current settings, in place of the former one if there is one. The
// column count is fixed when a table is constructed, so switching between 5 and 12 columns takes a
// new table.
void Customers_panel::create_table(int x, int y, int w, int h)
{
  // Also called from a callback, when no group is being built.
  auto* const building = Fl_Group::current();
  begin();
  if (table) remove_widget(this, &table);
  Customer_table::parameter_type p;
  p.customers = &customers;
  p.book = &book;
  p.read_only = read_only;
  p.all_columns = !condensed;
  p.show_action = show_customer_action;
  p.edit_action = edit_customer_action;
  p.delete_action = delete_customers_action;
  p.show_invoices_action = show_invoices_action;
  p.show_account_action = show_customer_account_action;
  p.style = Expanding_input_table::display_only;
  Widget_factory const factory;
  table = factory.create<Customer_table>(x, y, w, h, p).get();
  table->set_double_click_action(show_customer_action);
  resizable(table);
  end();
  // end() makes the parent group current. Left so after a callback, the next widget created
  // anywhere would land in that parent.
  Fl_Group::current(building);
  table->clear_print_headings();
  table->add_print_heading(u8"Kundeliste");
  table->add_print_heading(book.get_book_name());
}

void Customers_panel::update(std::string const& uuid) { show_by_shortcut(uuid); }

// Replacing the customers leaves the table's rows out of step until update_table, so nothing may
// read the selection in between. A uuid that is not found, such as that of a customer just
// deleted, puts the cursor on row 0 and empties the context.
void Customers_panel::show_by_shortcut(std::string const& uuid)
{
  customers = book.cget_customers().get_all();
  sort_by_shortcut(customers);
  auto const found = find_by_uuid(customers, uuid);
  bool const known = found != customers.end();
  table->update_table(known ? found - customers.begin() : 0);
  table->take_focus();
  // The argument can be context.uuid itself, as it is from the constructor; the conditional makes
  // a new string before the assignment, so the value survives.
  context.uuid = known ? uuid : std::string();
}

std::vector<Customer> Customers_panel::selected() const { return table->get_result(); }

// Uses the first selected customer only, and does nothing without a selection or a request. The
// lambda holds copies of the request and the uuid and no pointer to the panel, so it can run after
// the panel has gone.
void Customers_panel::post(std::function<void(std::string const&)> const& request)
{
  auto const chosen = selected();
  if (chosen.empty() || !request) return;
  Extended_dispatcher::post([request, uuid = chosen.front().internal_uuid] { request(uuid); });
}

void Customers_panel::add_customer()
{
  oops::precondition(!read_only, "add_customer", "!read_only");
  Customer customer;
  run_dialogue<Edit_customer_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Ny kunde", customer,
                                       false);
  if (!customer.is_valid()) return;
  try {
    book.add_customer(customer);
  } catch (std::exception const& e) {
    alert(composer() << "Fejl ved tilføjelse af kunde:\n" << e.what());
  }
  // Runs after a failure too: if the book did not take the customer, the uuid is not found and the
  // cursor goes to the first row.
  update(customer.internal_uuid);
}

void Customers_panel::add_from_file()
{
  oops::precondition(!read_only, "add_from_file", "!read_only");
  try {
    message(u8"Tilføj kunder fra csv-fil", import_description);
    auto const file = choose_input_file(u8"Vælg csv-fil med kundeinformation", u8"csv-fil\t*.csv", {});
    if (!file.empty()) {
      // The whole file is read before the book is touched, so a faulty line throws here with
      // nothing added. Of ten customers with two already known, the two are reported as skipped
      // and eight are added.
      auto const imported = read_customer_import(file, book.cget_customers());
      if (!imported.skipped.empty()) message(u8"Visse poster i filen overspringes", imported.skipped);
      book.add_customers(imported.customers);
      message(composer() << static_cast<long>(imported.customers.get_all().size()) << " kunde(r) tilføjet");
    }
  } catch (std::exception const& e) {
    logging::Log_debug() << "add_from_file: " << e.what();
    alert(u8"Fejl ved indlæsning af csv-fil", e);
  }
  update("");
}

void Customers_panel::show_customer()
{
  auto const chosen = selected();
  if (!chosen.empty()) {
    // The dialogue gets a copy that is then dropped, so nothing typed there could reach the book.
    auto customer = chosen.front();
    run_dialogue<Edit_customer_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Vis Kunde", customer);
  }
  update("");
}

void Customers_panel::edit_customer()
{
  oops::precondition(!read_only, "edit_customer", "!read_only");
  auto const chosen = selected();
  if (chosen.empty()) return;
  auto customer = chosen.front();
  run_dialogue<Edit_customer_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Redigér kunde", customer,
                                       false);
  // A cancelled or unchanged edit ends here, leaving the book, the list and the cursor as they
  // were.
  if (!customer.is_valid() || !customer.fields_differ_from(chosen.front())) return;
  // Invoices refer to their customer by uuid, so an edit that changed it would part the customer
  // from the balance.
  oops::consistency_check(customer.internal_uuid == chosen.front().internal_uuid, "edit_customer",
                          "customer.internal_uuid == selected.at(0).internal_uuid");
  try {
    book.update_customer(customer);
  } catch (std::exception const& e) {
    alert(composer() << "Fejl ved redigering af kunde:\n" << e.what());
  }
  update(customer.internal_uuid);
}

void Customers_panel::delete_customers()
{
  oops::precondition(!read_only, "delete_customers", "!read_only");
  logging::Log_debug() << "delete_customers() get_result()";
  auto const chosen = selected();
  if (chosen.empty()) {
    logging::Log_debug() << "delete_customers() empty selection";
    return;
  }
  logging::Log_debug() << "delete_customers() nonempty selection, size " << static_cast<long>(chosen.size());
  composer question;
  question << "Bekræft sletning af:\n";
  for (auto const& customer : chosen) question << customer.shortcut << ", " << customer.name << "\n";
  // Only 2, the delete button, goes on; any other answer leaves the book alone.
  if (user_choice(question, u8"Nej, fortryd (Esc)", u8"Sle&t", u8"") != 2) return;
  try {
    book.delete_customers(chosen);
  } catch (std::exception const& e) {
    alert(composer() << "Fejl ved sletning af kunder:\n" << e.what());
  }
  // Also after a failure, so that the list shows what the book now holds.
  update("");
}

void Customers_panel::show_invoices() { post(requests.show_invoices); }

void Customers_panel::show_customer_account() { post(requests.show_account_sheet); }

void Customers_panel::show_all()
{
  bool const was_condensed = condensed;
  condensed = show_all_check->value() == 0;
  // The position and size are passed by value, read from the old table before create_table removes
  // it. An unchanged check box keeps the table and only refreshes it.
  if (condensed != was_condensed) create_table(table->x(), table->y(), table->w(), table->h());
  show_by_shortcut("");
}

void Customers_panel::print() const { table->print(); }

}  // namespace quorix
