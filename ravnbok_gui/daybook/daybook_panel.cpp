/*
 * Builds the daybook view and then answers the grid's callbacks and the buttons. One flag, worked
 * out first in the constructor, settles whether the grid can be edited, which text a closed book
 * gets, and whether buttons or mere labels stand below. Typed rows live in the grid until save()
 * or save_without_display() hands them to the book, and both leave a read-only book alone. The
 * state of the check box goes to the context instead, which outlives the view.
 */
#include "ravnbok_gui/daybook/daybook_panel.hpp"

#include <exception>
#include <string>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"
#include "ravnbok_gui/daybook/running_balances.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/line_display.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr char8_t const* post_close_title = u8"Efterposteringer skal overføres!";
constexpr char8_t const* post_close_text =
    u8"VIGTIGT!\n"
    u8"\n"
    u8"Dette regnskab indeholder efterposteringer, der ikke er overført til næste regnskabsperiode\n"
    u8"\n"
    u8"Med \"Funktioner\"->\"Eksportér fil med efterposteringer\" kan du overføre disse poster\n"
    u8"til en speciel fil, som du derefter kan importere i regnskabet for næste periode\n"
    u8"med \"Funktioner\"->\"Importér fil med efterposteringer fra foregående regnskabsperiode\"\n";
constexpr char8_t const* read_only_title = u8"Regnskabet er skrivebeskyttet";
constexpr char8_t const* read_only_text =
    u8"Dette regnskab er skrivebeskyttet.\n"
    u8"Du kan derfor ikke ændre i kassekladden.\n"
    u8"\n"
    u8"Du kan derfor ikke tilføje yderligere poster i kassekladden\n"
    u8"Om nødvendigt kan du ophæve skrivebeskyttelsen i regnskabets stamdata\n"
    u8"(\"Vis\"->\"Stamdata for regnskab)\"";
constexpr char8_t const* closed_title = u8"Regnskabet er afsluttet";
// What both texts of a closed book say of postings made in it.
constexpr char8_t const* next_period_advice =
    u8"at du skal opdatere tilsvarende i regnskabet for næste periode.\n"
    u8"Dette kan ske ved en eksport af kladdeposter fra dette regnskab og en\n"
    u8"efterfølgende import i regnskabet for næste periode\n"
    u8"\n";
// Starts in the middle of a sentence, with a space: closed_text() puts "Når" or "Hvis" in front of
// it.
constexpr char8_t const* edited_copy_advice =
    u8" du bogfører kladdeposter i dette regnskab, vil en redigeret udgave af kladdeposterne\n"
    u8"blive gemt til senere eksport af poster, der kan importeres i regnskabet\n"
    u8"for den næste periode\n"
    u8"\n"
    u8"Så længe disse poster ikke er eksporteret, vil du blive spurgt, om du vil eksportere dem,\n"
    u8"hver gang, du åbner dette regnskab.\n"
    u8"\n"
    u8"Vær særligt opmærksom på, hvordan du håndterer moms vedrørende fordringer, der\n"
    u8"først betales efter udløbet af indeværende regnskabsperiode - tal med din revisor.\n"
    u8"\n";

// Both variants share the two advice texts and differ in the opening and in one joining word. The
// first piece is made a std::u8string because two plain character pointers cannot be added.
std::u8string closed_text(bool postings_permitted)
{
  if (postings_permitted)
    return std::u8string(u8"Dette regnskab er afsluttet.\n"
                         u8"\n"
                         u8"Du kan bogføre poster i regnskabet, men vær opmærksom på,\n") +
           next_period_advice + u8"Når" + edited_copy_advice;
  return std::u8string(u8"Dette regnskab er afsluttet.\n"
                       u8"Du kan derfor ikke ændre i kassekladden\n"
                       u8"\n"
                       u8"Du - eller snarere din revisor - kan dog have behov for at bogføre yderligere\n"
                       u8"poster i regnskabet.\n"
                       u8"For at åbne for dette skal du i \"Indstillinger\"->\"Midlertidige indstillinger\"\n"
                       u8"sætte flueben ved \"Tillad posteringer i afsluttet regnskab\"\n"
                       u8"\n"
                       u8"Hvis du bogfører yderligere poster i regnskabet, skal du være opmærksom på,\n") +
         next_period_advice + u8"Hvis" + edited_copy_advice;
}

constexpr char8_t const* attach_error_title = u8"Fejl ved tilføjelse af bilag";

// The help under the buttons, three columns of four lines.
constexpr char8_t const* key_help[] = {
    u8"F2: redigér felt\n"
    u8"F5: næste dato- eller bilagsnummer\n"
    u8"F7: ombyt til/fra\n"
    u8"Bilagsfiler kan også tilføjes med \"Træk og slip\"",
    u8"F6: kopiér værdi fra felt ovenfor\n"
    u8"shift+F5: forrige dato- eller bilagsnummer\n"
    u8"Ctrl+z: fortryd seneste ændringer\n",
    u8"shift+F6: til/fra \"omvendt\" fra felt ovenfor\n"
    u8"\n"
    u8"Flere funktioner i menutasten/højre museknap\n",
};

}  // namespace

// The action members are set up before the body runs, since the buttons are given their addresses.
// Within the body the order matters too: the flag comes before the warnings and the grid, and the
// balance line must exist before it can be filled.
Daybook_panel::Daybook_panel(Daybook_requests requests_, Book& book_, Temporary_settings const& permissions_,
                             Daybook_panel_context& context_)
    : requests(std::move(requests_)),
      book(book_),
      permissions(permissions_),
      context(context_),
      show_accounting_entries_action([this] { show_accounting_entries_handler(); }),
      add_vouchers_action([this] { add_vouchers_handler(); }),
      commit_action([this] { commit_handler_warn(); }),
      suggest_contra_account_action([this] { suggest_contra_account_onoff(); })
{
  logging::Log_debug() << "Enter Daybook_panel ctor";
  // The permission lifts only the closing of a book, not its write protection: a closed book with
  // the permission gets an editable grid, while a read-only one never does.
  bool const read_only_grid =
      book.is_read_only() || (book.is_closed() && !permissions.allow_closed_book_changes);
  warn_on_opening(read_only_grid);

  Widget_factory const factory;
  int const step = int_round_down(look_and_feel.line_step * 5.0);
  // As built: the panel's height is laid out again once it is fitted.
  int const buttons_h = step;
  // The height is shared out from the bottom up. With inner.h 600 and step 20 the buttons get 20
  // and the grid area 580, of which the table takes 560 and the balance line the last 20.
  int const grid_area_h = inner.h - buttons_h;
  auto const grid_area = factory.create<Tab_corrected_group>(inner.x, inner.y, inner.w, grid_area_h);
  table = factory
              .create<Daybook_table>(inner.x, inner.y, inner.w, grid_area_h - step,
                                     requests.show_specific_account, book, read_only_grid, context)
              .get();
  table->set_updated_callback([this] { daybook_updated_handler(); });
  table->set_file_drop_callback([this] { file_drop_handler(); });
  balance_area = factory.create<Line_display>(inner.x, inner.y + grid_area_h - step, inner.w, step).get();
  // Extra height goes to the table, so the balance line keeps its own.
  grid_area->resizable(table);
  grid_area->end();
  least_body_height += step;

  make_buttons(inner.x, inner.y + grid_area_h, inner.w, buttons_h, read_only_grid);
  resizable(grid_area);
  end();
  resize_to_fit_parent();

  set_print_headings();
  // Fills the balance line for the first time; calls that came before it existed returned without
  // doing anything.
  daybook_updated_handler();
  logging::Log_debug() << "Leave Daybook_panel ctor";
}

// The first box does not depend on the others, so a book can bring up two. Of the other two at
// most one is shown, and write protection goes first. When the closed text is reached the book is
// not read-only, so an editable grid there means that the permission is given.
void Daybook_panel::warn_on_opening(bool read_only_grid) const
{
  if (book.has_post_close_daybook_entries()) alert(post_close_title, post_close_text);
  if (book.is_read_only())
    alert(read_only_title, read_only_text);
  else if (book.is_closed())
    alert(closed_title, closed_text(!read_only_grid));
}

void Daybook_panel::make_buttons(int x, int y, int w, int h, bool read_only_grid)
{
  Widget_factory const factory;
  auto const group = factory.create<Control_rows>(x, y, w, h);
  place_controls_below(group);
  Place place(group.get());
  // This branch returns before the check box is made, so suggest_check stays null and
  // suggestion_check_box() returns null for such a view.
  if (read_only_grid) {
    // A book can be both read-only and closed; it then gets two labels, one under the other.
    if (book.is_read_only()) {
      factory.create<Label>(&place, factory.extra_wide(), factory.bh(), read_only_title);
      place.next_line();
    }
    if (book.is_closed()) factory.create<Label>(&place, factory.extra_wide(), factory.bh(), closed_title);
    group->end();
    return;
  }
  // The buttons hold pointers to this panel's action members, so these must not be moved or
  // replaced while the buttons exist.
  factory.create<Button>(&place, factory.extra_wide(), factory.bh(), u8"Vis/tilføj/fjern bilagsfiler (F4)",
                         &add_vouchers_action, FL_F + 4);
  factory.create<Button>(&place, factory.extra_wide(), factory.bh(), u8"Check kladden og simulér bogføring (F8)",
                         &show_accounting_entries_action, FL_F + 8);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Bogfør kladden (F10)", &commit_action, FL_F + 10);
  place.next_line();
  suggest_check = factory
                      .create<FLButton<Fl_Check_Button>>(&place, factory.extra_wide(), factory.bh(),
                                                         u8"Foreslå samme bank/kasse konto som foregående post",
                                                         &suggest_contra_account_action)
                      .get();
  // The box starts from the context, so a view built anew shows the choice made in the one before.
  suggest_check->value(context.suggest_contra_account ? 1 : 0);
  place.next_line();
  for (auto const* help : key_help)
    factory.create<Label>(&place, factory.extra_wide(), 4 * look_and_feel.row_height, help,
                          FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  group->end();
}

// Saving and printing.

void Daybook_panel::save()
{
  // Text typed into a cell still open counts: a switch of view or the close
  // left it out and lost it.
  table->finish_editing();
  logging::Log_debug() << "Daybook_panel::save(): read-only: " << (book.is_read_only() ? "yes" : "no")
                       << ", dirty:" << (table->is_dirty() ? "yes" : "no");
  // Tested after finish_editing(), so that a change made by closing the open cell is counted. An
  // unchanged grid leaves the book untouched.
  if (book.is_read_only() || !table->is_dirty()) return;
  book.update_daybook(table->get_result(false));
  // Reached only when the book has taken the rows. If update_daybook throws, the flag stays set
  // and the next save() tries again.
  table->clear_dirty_flag();
}

void Daybook_panel::save_without_display()
{
  if (book.is_read_only()) return;
  // No value means that there is nothing to store. Unlike save() this neither closes the open cell
  // nor clears the dirty flag here.
  if (auto rows = table->unstored_rows()) book.update_daybook(std::move(*rows));
}

void Daybook_panel::print() const { table->print(); }

void Daybook_panel::set_print_headings()
{
  // show_posted() puts other headings in for its print and calls this afterwards; without the
  // clearing, the headings would pile up.
  table->clear_print_headings();
  table->add_print_heading(u8"Kassekladde");
  table->add_print_heading(book.get_book_name());
}

// The grid's callbacks and the buttons.

void Daybook_panel::daybook_updated_handler()
{
  // The grid tells of its changes while the view is still being built.
  if (!balance_area) return;
  balance_area->set_value(balance_line.text(table->get_daybook_balance(), table->get_balance_record_map()));
}

void Daybook_panel::file_drop_handler()
{
  auto const drop = table->get_filedrop();
  Transaction_or_invoice_number number;
  // Without a valid voucher number on the drop, number stays as it was made and the files are
  // attached with that.
  if (drop.transaction_number.is_valid()) number = Transaction_or_invoice_number(drop.transaction_number);
  std::u8string report;
  for (auto const& file : drop.files) {
    // The try stands inside the loop so that one bad file does not stop the rest. If the second of
    // three files fails, its error is shown at once and the closing message lists the first and
    // the third.
    try {
      book.add_daybook_voucher(number, file);
      // Comes after the attaching, so a file that failed is not reported as added.
      report += attached_file_line(file, drop.transaction_number);
    } catch (std::exception const& e) {
      logging::Log_error() << "file_drop_handler: " << e.what();
      alert(attach_error_title, e);
    }
  }
  // If no file was attached, the errors already shown are all the user gets.
  if (!report.empty()) message(u8"Bilagsfiler tilføjet", report);
}

void Daybook_panel::add_vouchers_handler()
{
  run_guarded(u8"Bilagsfiler", [this] { run_dialogue<Daybook_vouchers_dialogue>(book); });
  // The dialogue had the focus; giving it back lets the user go on typing in the grid.
  table->take_focus();
  table->redraw();
}

void Daybook_panel::suggest_contra_account_onoff() { context.suggest_contra_account = suggest_check->value() != 0; }

}  // namespace quorix
