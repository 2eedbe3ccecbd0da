/*
 * Lays the balance grid above a strip of date fields, check boxes and buttons, and keeps both in
 * step with the main window's context. The controls start from the context; a change in them runs
 * update(), which copies them back into it and refills the grid. The grid takes its period and
 * flags from the context and not from the controls, so code that wants another setting changes the
 * controls and calls update(). The widgets hold pointers to the panel's action members, which must
 * stay in place for as long as a widget can fire.
 */
#include "ravnbok_gui/reports/balance_panel.hpp"

#include <stdexcept>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/balance_table.hpp"
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"
#include "ravnbok_gui/reports/erst_report_model.hpp"
#include "ravnbok_gui/reports/report_grid.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/general_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr char8_t const* erst_warning =
    u8"Hvis du opretter en indberetningsfil skal du være helt sikker på,\n"
    u8"at sammenhængen mellem konti i din kontoplan og ERST-kontoplanen\n"
    u8"er rigtigt opsat.\n\n"
    u8"Gennemse omhyggeligt oversigten! Hvis sammenhængen mellem dine konti\n"
    u8"og ERST-konti ikke er rigtig, så ret ERST-kontonumre i kontoplanen.\n\n";

}  // namespace

Balance_panel::Balance_panel(Book const& book_, Balance_requests requests_, Balance_table_context& context_)
    : book(book_),
      requests(std::move(requests_)),
      context(context_),
      update_action([this] { update(); }),
      expand_button_action([this] { expand_button_handler(); }),
      show_account_action([this] { show_account_handler(); }),
      set_special_action([this] { set_special(); }),
      copy_all_action([this] { copy_all(); }),
      erst_mapping_action([this] { erst_mapping(); })
{
  // Each end of the period falls back on the book's separately, and is stored in the context,
  // where make_controls() finds the dates to show.
  if (!context.date_from.is_valid()) context.date_from = book.get_date_from();
  if (!context.date_to.is_valid()) context.date_to = book.get_date_to();
  // Making and resizing the grid can report cursor moves, which resulting_cursor_position() writes
  // to the context. The remembered row and column are put back before update() fills the grid from
  // them.
  auto const cursor_row = context.cursor_row;
  auto const cursor_column = context.cursor_column;
  // The strip takes two heights at the bottom and the grid the rest: with inner.h 600 and heights
  // of 30 and 50, the grid gets 520 and the strip starts 520 below inner.y.
  int const controls_height = look_and_feel.button_height + look_and_feel.button_area_height;
  make_table(inner.x, inner.y, inner.w, inner.h - controls_height);
  make_controls(inner.x, inner.y + inner.h - controls_height, inner.w, controls_height);
  end();
  resize_to_fit_parent();
  context.cursor_row = cursor_row;
  context.cursor_column = cursor_column;
  // update() gives the grid the focus only when both dates are valid, so it is given here as well.
  table->take_focus();
  update();
}

Balance_panel::~Balance_panel() = default;

void Balance_panel::make_table(int x, int y, int w, int h)
{
  // New FLTK widgets join the current group. The constructor has long called end() when update()
  // comes here to replace the grid, so the panel must be made current again.
  Fl_Group::current(this);
  table = add_widget<Balance_table>(x, y, w, h, book, context, show_account_action);
  table->set_double_click_action(show_account_action);
  // First among the children, so that it keeps its place in the Tab order
  // when a change of columns replaces it.
  insert(*table, 0);
  resizable(table);
}

void Balance_panel::make_controls(int x, int y, int w, int h)
{
  Widget_factory const f;
  auto const strip = f.create<Control_rows>(x, y, w, h);
  place_controls_below(strip);
  // 1.6 times the wide width, multiplied before dividing to stay in whole numbers: 125 gives 200,
  // while 16 / 10 taken first would be 1 and leave 125.
  int const box_width = 16 * f.wide() / 10;
  Place place(strip.get());

  auto const from_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Fra dato:");
  from_field = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  strip->keep_together(from_label, from_field);
  auto const to_label = f.create<Label>(&place, f.narrow(), f.bh(), u8"Til dato:");
  to_field = f.create<interpreted_input_field<Simple_date>>(&place, f.general(), f.bh(), &update_action);
  strip->keep_together(to_label, to_field);
  f.create<Button>(&place, f.general(), f.bh(), u8"h&ele året", &expand_button_action);
  f.create<Button>(&place, f.general(), f.bh(), u8"Vis &konto", &show_account_action);
  f.create<Button>(&place, f.general(), f.bh(), u8"Kopiér &alt", &copy_all_action);
  place.next_line();

  // The ticks must match the context from the start, because the first update() copies all five
  // boxes back into it.
  auto const box = [&](std::u8string const& label, bool ticked) {
    auto const check = f.create<Check_box>(&place, box_width, f.bh(), label, &update_action);
    check->value(ticked ? 1 : 0);
    return check.get();
  };
  show_all_box = box(u8"Vis alle konti - også konti uden posteringer", context.show_all_accounts);
  signed_box = box(u8"Vis bevægelse og saldo med fortegn", context.signed_amounts);
  hide_movement_box = box(u8"Vis ikke bevægelse", context.hide_movement);
  place.next_line();
  blank_line_box = box(u8"Blank linje efter sumkonti", context.blank_line_after_sum_accounts);
  hide_text_and_sum_box = box(u8"Vis ikke tekst- og sumkonti", context.hide_text_and_sum_accounts);
  place.next_line();
  f.create<Active_label>(&place, f.extra_wide(), f.bh(), u8"F12: 'revisorindstilling' + kopiér alt",
                         &set_special_action, FL_F + 12);
  f.create<Active_label>(&place, f.extra_wide(), f.bh(), u8"F11: vis tilsvarende ERST-konti", &erst_mapping_action,
                         FL_F + 11);
  strip->end();

  // Must be filled before the constructor calls update(), which reads the period from these fields
  // and not from the context.
  from_field->set_value(context.date_from.iso_u8string());
  to_field->set_value(context.date_to.iso_u8string());
}

void Balance_panel::update()
{
  // Both fields are coloured before the test, so the colour also follows a date that stops the
  // update. The return comes before the first write to the context, which thus keeps the last
  // valid period.
  general_callbacks::auto_colour(from_field);
  general_callbacks::auto_colour(to_field);
  if (!from_field->is_valid() || !to_field->is_valid()) return;

  auto const previous = context;
  context.show_all_accounts = show_all_box->value() != 0;
  context.blank_line_after_sum_accounts = blank_line_box->value() != 0;
  context.hide_text_and_sum_accounts = hide_text_and_sum_box->value() != 0;
  context.signed_amounts = signed_box->value() != 0;
  context.hide_movement = hide_movement_box->value() != 0;
  context.date_from = from_field->get_interpreted_value();
  context.date_to = to_field->get_interpreted_value();
  // The grid's columns are fixed when it is made.
  if (!context.same_layout_as(previous)) {
    // The place is read while the old grid still exists, and the new one takes it over.
    // make_table() leaves the panel as current group, so the former one is restored afterwards.
    int const x = table->x(), y = table->y(), w = table->w(), h = table->h();
    discard_report_grid(*this, table);
    auto* const remembered = Fl_Group::current();
    make_table(x, y, w, h);
    Fl_Group::current(remembered);
  }
  // Comes after the replacement, since a new grid has no print headings yet.
  set_print_headings();
  set_window_heading();
  // Must precede populate_table(), which hands the context to balance_rows() to place the cursor.
  context.cursor_column = previous.cursor_column;
  table->populate_table();
  table->take_focus();
  redraw();
}

void Balance_panel::expand_button_handler()
{
  // The dates go through the fields, as typed ones do: update() would overwrite a period written
  // straight to the context.
  from_field->set_value(book.get_date_from().iso_u8string());
  to_field->set_value(book.get_date_to().iso_u8string());
  update();
}

void Balance_panel::show_account_handler()
{
  logging::Log_debug() << "Balance_panel::show_account_handler entry";
  auto const account = table->selected_account();
  logging::Log_debug() << "Balance_panel::show_account_handler account " << account;
  if (book.cget_layout().get_account_description(account).is_proper_account() && requests.show_account) {
    logging::Log_debug() << "Balance_panel::show_account_handler calling dispatcher";
    // The lambda holds copies of the request and the account, and not the panel, because the panel
    // is removed when the request is carried out.
    Extended_dispatcher::post([show = requests.show_account, account] { show(account); });
  }
  logging::Log_debug() << "Balance_panel::show_account_handler exit";
}

void Balance_panel::set_special()
{
  // Sets the boxes and not the context, since update() copies the boxes over it. Signed amounts
  // without movement give the three-column layout: account, name and one signed balance. The copy
  // comes last, to take the refilled grid.
  show_all_box->value(1);
  signed_box->value(1);
  hide_movement_box->value(1);
  blank_line_box->value(0);
  hide_text_and_sum_box->value(1);
  update();
  copy_all();
}

void Balance_panel::copy_all()
{
  table->copy_all_to_clipboard();
  table->take_focus();
}

void Balance_panel::erst_mapping()
{
  // The records are made before the question, so a failure shows its message and the user is not
  // asked. Only std::runtime_error and types derived from it are caught.
  ERST_records records;
  try {
    records = erst_report_records(book, context.date_from, context.date_to);
  } catch (std::runtime_error const& e) {
    alert(erst_report_error_title, string_to_u8string(e.what()));
    return;
  }
  // 2 is the second button, "Ja"; on other answers the report is not opened.
  if (user_choice(erst_warning, u8"Nej, fortryd", u8"&Ja, det er forstået", u8"") != 2) return;
  run_dialogue<ERST_report_dialogue>(book, erst_report_title(book.get_book_name(), context.date_from, context.date_to),
                                     records);
}

void Balance_panel::print() const { table->print(); }

void Balance_panel::set_print_headings()
{
  // Cleared first, because update() often comes here with the same grid and the headings would
  // pile up.
  table->clear_print_headings();
  table->add_print_heading(balance_heading(context.date_from, context.date_to));
  table->add_print_heading(book.get_book_name());
}

void Balance_panel::set_window_heading()
{
  set_window_title(u8"Ravnbok - " + book.get_book_name() + u8" - " +
                   balance_heading(context.date_from, context.date_to));
}

}  // namespace quorix
