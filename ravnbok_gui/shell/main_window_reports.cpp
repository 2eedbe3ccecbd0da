// The main window's report views: account sheets, result and balance, and
// the printout of the account sheets of a range of accounts.
#include <exception>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui/reports/account_sheet_panel.hpp"
#include "ravnbok_gui/reports/balance_panel.hpp"
#include "ravnbok_gui/reports/balance_table.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"
#include "ravnbok_gui/shell/place_view.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

// Each lambda captures this, so the actions are good only while the window lives. guarded_action
// runs before_book_work first, if one is set, and then the method inside run_guarded.
void Ravnbok_main_window::bind_report_actions()
{
  show_account_action = guarded_action(Menu_command::show_account, [this] { show_account(); });
  show_balance_action = guarded_action(Menu_command::show_balance, [this] { show_balance(); });
  print_accounts_handler_action =
      guarded_action(Menu_command::print_accounts, [this] { print_accounts_handler(); });
}

void Ravnbok_main_window::show_account()
{
  logging::Log_trace() << "show_account " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "show_account", "book.is_valid()");
  // Must come before the new view is placed. If leaving throws, nothing below runs and the old
  // view stays with its rows, as recover_view expects.
  leave_current_view();
  // The view posts its requests; they run guarded, as a menu action does.
  Account_sheet_requests requests{
      .show_journal =
          [this](Transaction_or_invoice_number number) {
            run_guarded(u8"Ravnbok", [this, number] { show_journal(number); }, [this] { recover_view(); });
          },
      .show_vouchers =
          [this](Transaction_or_invoice_number number) {
            run_guarded(u8"Ravnbok", [this, number] { show_vouchers(number); }, [this] { recover_view(); });
          },
  };
  auto* const view = place_view<Account_sheet_panel>(*client_area, book, std::move(requests), account_sheet_context);
  // The lambda keeps a bare pointer, good only as long as this view is; the next view's show
  // method sets its own.
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::account);
}

void Ravnbok_main_window::show_specific_account(Account_number account)
{
  // Set before show_account, which hands this context to the new panel.
  account_sheet_context.account = account;
  show_account();
}

void Ravnbok_main_window::show_balance()
{
  logging::Log_trace() << "show_balance " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "show_balance", "book.is_valid()");
  leave_current_view();
  Balance_requests requests{
      .show_account =
          [this](Account_number account) {
            // Jumping to an account replaces this view: show_specific_account goes through
            // show_account, which leaves the balance first.
            run_guarded(u8"Ravnbok", [this, account] { show_specific_account(account); }, [this] { recover_view(); });
          },
  };
  auto* const view = place_view<Balance_panel>(*client_area, book, std::move(requests), balance_context);
  // Gives the keyboard to the rows at once, as show_book_select does for its list.
  view->get_table()->take_focus();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::balance);
}

// Leaves the current view where it is, since the dialogue does not take its place. Exceptions from
// the dialogue are reported here, so they do not reach the guard and its recovery.
void Ravnbok_main_window::print_accounts_handler()
{
  logging::Log_trace() << "print_accounts_handler " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "print_accounts_handler", "book.is_valid()");
  // For a book named "Firma" the title reads "Ravnbok - Firma - Udskriv kontokort fra-til".
  auto title = u8"Ravnbok - " + book.get_book_name() + u8" - Udskriv kontokort fra-til";
  try {
    run_print_account_sheets_dialogue(book, title);
  } catch (std::exception const& e) {
    logging::Log_error() << "print_accounts_handler: " << e.what();
    alert(u8"Ravnbok", e);
  }
}

}  // namespace quorix
