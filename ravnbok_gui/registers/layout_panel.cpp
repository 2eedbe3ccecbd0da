/*
 * Shows the chart of accounts as a table above a block of buttons and lets the user change it.
 * Each operation is a std::function member that calls one handler, and the buttons, the
 * right-click menu and the double click all go through these. A handler that changes the chart
 * first checks for a closed book, then collects the user's choices, calls the book and fills the
 * table again. Those that work on one account take it from the table's result when they run.
 */
#include "ravnbok_gui/registers/layout_panel.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui/registers/account_editor_dialogue.hpp"
#include "ravnbok_gui/registers/available_layouts.hpp"
#include "ravnbok_gui/registers/erst_numbers_plan.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/select_account.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The chart with its balances, every line selectable, and a right-click
// menu of the view's actions on the row clicked.
class Layout_panel_table : public Account_selection_table {
public:
  struct Actions {
    std::function<void()> show;
    std::function<void()> edit;
    std::function<void()> create;
    std::function<void()> remove;
  };

  // The menu items get the addresses of the functions in the actions member, not of those in the
  // parameter, which is gone once the constructor returns. The member therefore has to live as
  // long as the items.
  Layout_panel_table(int x, int y, int w, int h, parameter_type p, Actions actions_)
      : Account_selection_table(x, y, w, h, p),
        actions(std::move(actions_)),
        show_item(as_charptr(u8"Vis &konto"), &actions.show),
        edit_item(as_charptr(u8"R&edigér konto"), &actions.edit),
        create_item(as_charptr(u8"&Indsæt konto"), &actions.create),
        remove_item(as_charptr(u8"Slet konto"), &actions.remove, FL_Delete)
  {
  }

  // What the menu offers depends on the row: a heading or a sum can be edited but not shown, and
  // outside the rows the number stays invalid, so that only the items for inserting and deleting
  // are left above the base table's own.
  Popup_menu build_context_menu(rc_pair position, Selection selection) override
  {
    Popup_menu menu;
    Account_number number;
    // Column 0 gives the account number. The bounds keep headers and empty space from being read
    // as cells: with 12 rows, rows 0 to 11 pass, while -1 and 12 do not.
    if (0 <= position.row && position.row < rows()) number = Account_number(get_canonical(position.row, 0, true));
    if (number.is_valid()) {
      auto const account = layout->get_account_description(number);
      if (account.is_proper_account()) menu.push_back(show_item);
      if (account.is_valid()) menu.push_back(edit_item);
    }
    menu.push_back(create_item).push_back(remove_item).add_divider();
    return menu += Account_selection_table::build_context_menu(position, selection);
  }

private:
  Actions actions;
  Popup_menu_item show_item;
  Popup_menu_item edit_item;
  Popup_menu_item create_item;
  Popup_menu_item remove_item;
};

// Fits the choice dialogue to the question type that apply_erst_numbers takes, with the labels in
// the same order, so the answer is the number of the button.
User_question const ask_user = [](std::u8string const& text, std::u8string const& b1, std::u8string const& b2,
                                  std::u8string const& b3) { return user_choice(text, b1, b2, b3); };

}  // namespace

// The buttons are given pointers to the action members, and the actions capture this, so the panel
// must stay at its address while its widgets exist. Installation files, settings, book and context
// are held by reference and must outlive it.
Layout_panel::Layout_panel(std::function<void(Account_number)> show_account_,
                           Ravnbok_installation_files const& installation_files_,
                           Temporary_settings const& temporary_settings_, Book& book_, Layout_panel_context& context_)
    : show_account(std::move(show_account_)),
      installation_files(installation_files_),
      temporary_settings(temporary_settings_),
      book(book_),
      context(context_),
      new_account_action([this] { new_account_handler(); }),
      edit_account_action([this] { edit_account_handler(); }),
      delete_account_action([this] { delete_account_handler(); }),
      show_account_action([this] { show_account_handler(); }),
      add_accounts_action([this] { add_accounts_handler(); }),
      update_erst_action([this] { update_erst_handler(); })
{
  logging::Log_trace() << "Layout_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  // The table gets copies of the actions, unlike the buttons, but the copies still call this
  // panel's handlers through the captured pointer. With an inner height of 600 and a button area
  // of 80, the table is 520 high and the buttons start 520 below its top.
  table = factory.create<Layout_panel_table>(
      inner.x, inner.y, inner.w, inner.h - button_area,
      Account_selection_table::parameter_type{&book.cget_layout(),
                                              Account_selection_table_base::select_any_account_with_balance,
                                              context.focus_account, &context, &book},
      Layout_panel_table::Actions{show_account_action, edit_account_action, new_account_action,
                                  delete_account_action});
  table->set_double_click_action(show_account_action);

  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  int const wide = factory.wide();
  // Two buttons and the gap between them: widths of 150 and a gap of 10 give 310, so the long
  // texts line up with the pair of buttons above.
  int const double_wide = 2 * wide + look_and_feel.spacing_x;
  factory.create<Button>(&place, wide, factory.bh(), u8"&Ny konto", &new_account_action);
  factory.create<Button>(&place, wide, factory.bh(), u8"Slet konto (DEL)", &delete_account_action,
                         static_cast<int>(FL_Delete));
  factory.create<Button>(&place, wide, factory.bh(), u8"R&edigér konto", &edit_account_action);
  factory.create<Button>(&place, wide, factory.bh(), u8"Vis &konto", &show_account_action);
  place.next_line();
  factory.create<Button>(&place, double_wide, factory.bh(), u8"Tilføj konti fra standardkontoplan (INS)",
                         &add_accounts_action, static_cast<int>(FL_Insert));
  factory.create<Label>(&place, double_wide, factory.bh(), u8"Flere funktioner i menutasten/højre musetast");
  place.next_line();
  factory.create<Active_label>(&place, double_wide, factory.bh(),
                               u8"F12: Opdatér kontoplan med ERST numre fra anden kontoplan", &update_erst_action,
                               FL_F + 12);
  // Closes the button group before the panel itself is closed, since FLTK adds new widgets to the
  // group that is current. The table is made the resizable part before the panel is fitted to its
  // parent, so that it takes up the change in size.
  buttons->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  table->add_print_heading(u8"Kontoplan");
  table->add_print_heading(book.get_book_name());
  table->take_focus();
}

Layout_panel::~Layout_panel() = default;

Account_selection_table* Layout_panel::get_table() const { return table; }

void Layout_panel::refill(Account_number focus)
{
  table->populate(focus);
  table->take_focus();
}

bool Layout_panel::book_closed_warning() const
{
  // The setting is read through the reference at each call, so permission given while the view is
  // open counts from the next attempt. An open book passes without a message.
  if (!book.is_closed() || temporary_settings.allow_closed_book_changes) return false;
  alert(closed_title, closed_text);
  return true;
}

void Layout_panel::new_account_handler() { edit_account(Account_number()); }

void Layout_panel::edit_account_handler()
{
  auto const number = table->get_result();
  if (number.is_valid()) edit_account(number);
}

void Layout_panel::edit_account(Account_number number)
{
  if (book_closed_warning()) return;
  // Starts as the account asked for, so that the cursor returns there if the dialogue leaves it
  // untouched. The dialogue gets its address to report the account to focus on afterwards.
  Account_number saved = number;
  run_dialogue<Edit_account_dialogue>(book, u8"Ravnbok - " + book.get_book_name() + u8" - Redigér konto", number,
                                      &saved, temporary_settings.allow_account_type_change);
  refill(saved);
}

void Layout_panel::delete_account_handler()
{
  if (book_closed_warning()) return;
  auto const number = table->get_result();
  if (!number.is_valid()) return;
  // The cursor stays on this account when the user declines or the deletion throws; it moves only
  // after the book has deleted the account.
  auto focus = number;
  auto const account = book.cget_layout().get_account_description(number);
  auto const answer = user_choice(u8"Bekræft sletning af konto\n" + number.to_u8string() + u8", " +
                                      account.get_account_name(),
                                  u8"Nej, fortryd (Esc)", u8"Sle&t", u8"");
  // Answers count the labels from 1, so 2 is the delete button. Every other answer falls through
  // to the refill.
  if (answer == 2) {
    try {
      book.delete_account(number);
      // Asked after the deletion, so the neighbour comes from the chart as it now stands.
      focus = book.cget_layout().previous_account_number(number);
    } catch (std::exception const& e) {
      logging::Log_debug() << "account delete exception: " << e.what();
      alert(u8"Fejl ved sletning af konto", e);
    }
  }
  refill(focus);
}

void Layout_panel::show_account_handler()
{
  auto const number = table->get_result();
  if (!number.is_valid() || !book.cget_layout().get_account_description(number).is_proper_account()) return;
  // The posted call holds copies of the function and the number, not this, because the panel may
  // be gone by the time it runs.
  if (show_account) Extended_dispatcher::post([request = show_account, number] { request(number); });
}

void Layout_panel::add_accounts_handler()
{
  if (book_closed_warning()) return;
  try {
    Available_layouts const layouts(installation_files);
    auto names = layouts.names();
    // Descending order: names A, B and C are listed as C, B, A.
    std::sort(names.begin(), names.end(), std::greater<>());
    auto const chosen = Simple_select(u8"Hvilken kontoplan skal konti tilføjes fra?", names, 0);
    if (chosen.empty()) return;
    Layout const chart(layouts.path_of(chosen));
    auto const accounts =
        Select_multiple_accounts(chart, u8"Vælg en eller flere konti, der skal tilføjes",
                                 u8"Standardkontoplan \"" + chosen + u8"\"", table->get_result(),
                                 Account_selection_table_base::select_any_account);
    if (accounts.empty()) return;
    book.add_accounts(accounts);
    // The early return for an empty selection is what makes back() valid here. The cursor goes to
    // the last account in the selection.
    refill(accounts.back().get_account_number());
  } catch (std::exception const& e) {
    logging::Log_debug() << "add_account_handler exception: " << e.what();
    alert(u8"Fejl ved tilføjelse af konti", e);
  }
}

void Layout_panel::update_erst_handler()
{
  if (book_closed_warning()) return;
  try {
    Available_layouts const layouts(installation_files);
    auto const choices = erst_source_choices(layouts.names());
    auto const chosen = Simple_select(u8"Hvilken kontoplan skal ERST-kontonumre opdateres fra?",
                                      Simple_selection_table::parameter_type{choices, 0, true});
    if (chosen.empty()) return;
    Layout source;
    // The first choice stands for the chart of another book, and a second list asks which one. The
    // other choices are looked up as installed charts.
    if (chosen == choices.front()) {
      auto& user_files = book.get_user_files();
      auto const name =
          Simple_select(u8"Hvilket regnskab skal ERST-kontonumre kopieres fra?", user_files.get_book_names(), 0);
      if (name.empty()) return;
      source = read_other_book_chart(user_files, name);
    } else {
      source = Layout(layouts.path_of(chosen));
    }
    auto const plan = plan_erst_numbers(book.cget_layout(), source);
    // Stopped by the user: what was saved stays, and shows at the next fill.
    if (!apply_erst_numbers(book, plan, ERST_layout::get(), ask_user)) return;
  } catch (std::exception const& e) {
    logging::Log_error() << "erst update exception: " << e.what();
    alert(u8"Fejl ved opdatering af ERST-kontonumre", e);
  }
  // Also reached after an exception, so that numbers saved before the failure show at once.
  refill(context.focus_account);
}

void Layout_panel::print() const { table->print(); }

}  // namespace quorix
