/*
 * Lets the user pick from two lists, accounts and invoices, that take turns in the same area of
 * one window. Both are made at once and a switch hides one and shows the other. OK and a double
 * click share ok(), which writes the shown list's pick to the caller's result and closes the
 * window; Cancel just hides it. When there is nothing to pick among invoices, the plain account
 * list is used and this window is never made.
 */
#include "ravnbok_gui_base/account_or_invoice_selection.hpp"

#include <functional>
#include <vector>

#include <gsl/pointers>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/select_account.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

class Account_or_invoice_selection_window : public Dialogue_window {
public:
  Account_or_invoice_selection_window(Book const& book_, Account_or_invoice_number& result_)
      : Dialogue_window(u8"Vælg konto eller fakturanummer", true, -1),
        book(book_),
        result(result_),
        invoices(book_.get_invoice_balance_list()),
        show_accounts_action([this] { show_accounts(); }),
        show_invoices_action([this] { show_invoices(); }),
        cancel_action([this] { hide(); }),
        ok_action([this] { ok(); })
  {
    // Cleared before any button can be pressed, so every way of closing the window but a
    // successful ok() leaves the caller with no pick.
    result = Account_or_invoice_number();
    Widget_factory const factory;
    // The lists get what the button strip leaves: with an inner height of 400 and a strip of 80,
    // they are 320 high and the strip starts 320 below the top.
    int const buttons_h = look_and_feel.button_area_height;
    invoice_table = factory.create<Invoice_selection_table>(
        inner.x, inner.y, inner.w, inner.h - buttons_h,
        Invoice_selection_table::parameter_type{&book, &invoices, &invoices_context, {}, {}, {}, true});
    invoice_table->set_double_click_action(ok_action);
    // Hidden because it covers the same rectangle as the account list, which is the one shown
    // first.
    invoice_table->hide();
    account_table = factory.create<Account_selection_table>(
        inner.x, inner.y, inner.w, inner.h - buttons_h,
        Account_selection_table::parameter_type{&book.cget_layout(), Account_selection_table_base::select_proper_account,
                                                Account_number(), &accounts_context, nullptr});
    account_table->set_double_click_action(ok_action);
    shown_table = account_table;

    auto const group = factory.create<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
    Place place(group->x() + look_and_feel.margin_x, group->y());
    place.space_down();
    factory.create<Button>(&place, factory.general(), factory.bh(), u8"Vis &Konti", &show_accounts_action);
    factory.create<Button>(&place, factory.general(), factory.bh(), u8"Vis &Fakturaer", &show_invoices_action);
    place.next_line();
    factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
    factory.create<OK_button>(&place, factory.general(), factory.bh(), &ok_action);
    // Ends the button group as FLTK's current group, so that widgets made later do not land in it.
    group->end();
    resizable(shown_table);
    shown_table->take_focus();
  }

  void show_accounts() { show_table(account_table); }
  void show_invoices() { show_table(invoice_table); }

  void show_table(gsl::not_null<Selection_table_base*> table)
  {
    if (table.get() != shown_table) {
      shown_table->hide();
      // The incoming list takes the place and size the outgoing one has now, so the swap also fits
      // after the window has been resized.
      table->resize(shown_table->x(), shown_table->y(), shown_table->w(), shown_table->h());
      table->show();
      shown_table = table;
      // The role of taking up changes of the window's size must follow the shown list.
      resizable(shown_table);
    }
    // The button pressed took the focus: the list gets it back either way.
    shown_table->take_focus();
  }

  // A row that cannot be picked keeps the window open, and the list the
  // focus that Enter gave the OK button, as in every list.
  void ok()
  {
    if (!shown_table->has_result()) {
      shown_table->take_focus();
      return;
    }
    // Only the shown list counts; a row marked in the hidden one is ignored.
    if (shown_table == invoice_table)
      result = Account_or_invoice_number(invoice_table->get_result().invoice_number);
    else
      result = Account_or_invoice_number(account_table->get_result());
    hide();
  }

private:
  Book const& book;
  // The caller's own variable, which must outlive the window.
  Account_or_invoice_number& result;
  // The invoice table is given the address of this list, so it must stay a member and be filled
  // before the table is made.
  std::vector<Invoice_balance> invoices;
  // New with each window, so the account list opens without an account remembered from an earlier
  // one.
  Select_account_context accounts_context;
  Invoices_panel_context invoices_context;
  Account_selection_table* account_table = nullptr;
  Invoice_selection_table* invoice_table = nullptr;
  Selection_table_base* shown_table = nullptr;
  // The buttons hold the addresses of these functions, so they must live as long as the window,
  // not be locals of the constructor.
  std::function<void()> show_accounts_action;
  std::function<void()> show_invoices_action;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
};

}  // namespace

Account_or_invoice_number Select_account_or_invoice(Book const& book)
{
  Account_or_invoice_number result;
  if (book.debtor_accounting_is_used() && !book.cget_invoices().empty()) {
    // The window writes to result through a reference, so it is read only after the dialogue has
    // run.
    run_dialogue<Account_or_invoice_selection_window>(book, result);
    return result;
  }
  return Select_account(book.cget_layout(), u8"Vælg konto", Account_selection_table_base::select_proper_account);
}

}  // namespace quorix
