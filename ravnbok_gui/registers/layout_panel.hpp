// The chart of accounts view: every account of the open book's chart with
// its balance, and the one place where the chart changes: a new account, an
// edited or deleted one, accounts added from an installed standard chart and
// standard-chart (ERST) numbers copied from another chart. Every change goes
// through the book, which checks and saves it; the view shows the outcome
// and fills its table again from the saved chart.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui/registers/layout_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Account_selection_table;
class Book;
class Ravnbok_installation_files;
struct Temporary_settings;

class Layout_panel : public Panel {
public:
  static constexpr char8_t const* closed_title = u8"Regnskabet er afsluttet";
  static constexpr char8_t const* closed_text =
      u8"Dette regnskab er afsluttet.\nDu kan derfor ikke ændre i kontoplanen.\n\nDu - eller snarere din revisor - kan "
      u8"dog alligevel have behov for at gøre dette.\nI så fald skal du i \"Indstillinger\"->\"Midlertidige "
      u8"indstillinger\"\nsætte flueben ved \"Tillad posteringer i afsluttet regnskab\"\n";

  // show_account asks the main window for an account's sheet; it runs after
  // the current event, since it replaces this view. At the current group's
  // top left, filling it, the cursor on the context's account.
  Layout_panel(std::function<void(Account_number)> show_account, Ravnbok_installation_files const& installation_files,
               Temporary_settings const& temporary_settings, Book& book, Layout_panel_context& context);
  ~Layout_panel() override;

  void new_account_handler();
  void edit_account_handler();
  // An invalid number makes a new account.
  void edit_account(Account_number account);
  void delete_account_handler();
  // Proper accounts only: a heading or a sum has no account sheet.
  void show_account_handler();
  void add_accounts_handler();
  void update_erst_handler();
  // True, after telling the user, when the chart may not change: the book
  // is closed and the run does not permit changes of a closed book.
  bool book_closed_warning() const;

  void print() const override;

  Account_selection_table* get_table() const;

private:
  // The table from the saved chart, the cursor on the account, with the focus.
  void refill(Account_number focus);

  std::function<void(Account_number)> show_account;
  Ravnbok_installation_files const& installation_files;
  Temporary_settings const& temporary_settings;
  Book& book;
  Layout_panel_context& context;
  std::function<void()> new_account_action;
  std::function<void()> edit_account_action;
  std::function<void()> delete_account_action;
  std::function<void()> show_account_action;
  std::function<void()> add_accounts_action;
  std::function<void()> update_erst_action;
  Account_selection_table* table = nullptr;
};

}  // namespace quorix
