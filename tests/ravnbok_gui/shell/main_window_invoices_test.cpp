// The invoice list in the main window: its menu entry, opening it on one
// invoice or one customer, and its jumps to the other views.
#include <gtest/gtest.h>

#include <string>

#include <FL/Fl_Menu_Bar.H>

#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/customers_panel.hpp"
#include "ravnbok_gui/invoicing/invoices_panel.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"

using namespace debtor_test;
using namespace shell_test;
using Access = Main_window_test_access;
using Sort_order = Invoices_panel_context::Sort_order;

namespace {

// Drives the main window over a debtor book and checks the sort order and cursor the invoice list
// ends up with for each way of opening it. The helper open_window builds the window, puts a
// ready-made book into it and leaves the VAT codes showing, so the list starts out unopened. The
// test then moves between views in one window, each step relying on the state the last one left,
// and fetches the panel again with shown_view after a switch.
class Main_window_invoices : public Debtor_book_test {
protected:
  Ravnbok_main_window& open_window(Book book)
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
    // EXPECT, not ASSERT: the function returns a value, and a fatal assertion compiles only in a
    // void function.
    EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
    (void)uploader.pull_error_messages();
    window.drop_current_book();
    // Assigned after the old book is dropped and before a view is shown, so that view is built on
    // the new book.
    Access::book(window) = std::move(book);
    window.show_vat_codes();
    pump();
    return window;
  }

  static std::string cursor_invoice(Ravnbok_main_window& window)
  {
    auto* const panel = shown_view<Invoices_panel>(window);
    // A missing panel and a list without a result both give "", so a comparison with "F17" fails
    // instead of following a null pointer.
    if (panel == nullptr || !panel->get_table()->has_result()) return "";
    return panel->get_table()->get_result().invoice_number.to_string();
  }

  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general};
};

}  // namespace

TEST_F(Main_window_invoices, TheListIsShownFromTheMenuOnAnInvoiceOrACustomerAndLeadsToTheCustomer)
{
  auto& window = open_window(debtor_book());
  auto* const bar = window.get_menu_bar();
  // Finds the entry by its handler, not its title, and picked() runs its callback as a user's
  // choice would.
  bar->picked(&bar->menu()[find_menu_index(*bar, window.handler_of(Menu_command::show_invoices))]);
  pump();
  EXPECT_EQ(window.get_showing(), now_showing_type::invoices);
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Fakturaer/Kreditnotaer");
  EXPECT_TRUE(Access::print_current_view(window));

  // Asked for one invoice from the list itself: the cursor the list leaves
  // behind does not undo the invoice asked for.
  window.show_specific_invoice(Invoice_number(17));
  pump();
  auto* list = shown_view<Invoices_panel>(window);
  EXPECT_EQ(list->get_order_selector()->value(), Sort_order::number_order);
  EXPECT_EQ(list->get_settled_check()->value(), 1);
  EXPECT_EQ(cursor_invoice(window), "F17");

  window.show_invoices_customer(krage_uuid);
  pump();
  list = shown_view<Invoices_panel>(window);
  EXPECT_EQ(list->get_order_selector()->value(), Sort_order::customer_order);
  // The cursor was on F17, so F18 shows that asking for a customer moves it.
  EXPECT_EQ(cursor_invoice(window), "F18");
  screenshot(window, "customer-order");

  click(*labelled(*list, "Vis ku&nde"));
  pump();
  EXPECT_EQ(window.get_showing(), now_showing_type::customers);
  auto const chosen = shown_view<Customers_panel>(window)->get_table()->get_result();
  // Fatal, since front() on an empty result is undefined.
  ASSERT_EQ(chosen.size(), 1U);
  EXPECT_EQ(chosen.front().internal_uuid, krage_uuid);

  // Back in the list, it opens where it was left.
  window.show_invoices();
  pump();
  EXPECT_EQ(cursor_invoice(window), "F18");
}
