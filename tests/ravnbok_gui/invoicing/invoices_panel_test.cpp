#include "ravnbok_gui/invoicing/invoices_panel.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"

using namespace debtor_test;
using shell_test::labelled;

namespace {

using Sort_order = Invoices_panel_context::Sort_order;
using Texts = std::vector<std::string>;

// The fixture: F17 to ravn, settled; F18 to krage, open; F19 a credit note
// to ravn, open.
class Invoices_panel_test : public Debtor_book_test {
protected:
  Invoices_panel& open(Book const& book)
  {
    // As the main window does, the view shrinks to a smaller screen.
    auto& window = make_window<Fl_Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                          std::min(look_and_feel.panel_height, Fl::h()), "Visning");
    window.end();
    show(window);
    Invoices_panel_requests requests{
        .show_vouchers = [this](Transaction_or_invoice_number n) { asked.push_back("bilag " + n.to_string()); },
        .show_customer_account = [this](std::string const& uuid) { asked.push_back("konto " + uuid); },
        .show_customer = [this](std::string const& uuid) { asked.push_back("kunde " + uuid); },
    };
    return build_view<Invoices_panel>(window, requests, book, context);
  }

  static std::string cursor_invoice(Invoices_panel const& panel)
  {
    auto const& table = *panel.get_table();
    if (!table.has_result()) return "";
    return table.get_result().invoice_number.to_string();
  }

  void press_all(Invoices_panel& panel)
  {
    for (auto const* label : {"Vis &bilag", "Vis &kundekonto", "Vis ku&nde"}) click(*labelled(panel, label));
    pump();
  }

  Invoices_panel_context context;
  Texts asked;
};

}  // namespace

TEST_F(Invoices_panel_test, TheListOpensAsTheContextSaysAndAnotherOrderKeepsTheRememberedInvoice)
{
  auto const book = debtor_book();
  context = Invoices_panel_context(Invoice_number(17), Sort_order::balance_order, true);
  auto& panel = open(book);
  auto& order = *panel.get_order_selector();
  auto& table = *panel.get_table();
  EXPECT_STREQ(order.text(), "Ordnet efter saldo");
  EXPECT_EQ(panel.get_settled_check()->value(), 1);
  EXPECT_EQ(column(table, 0), (Texts{"F18", "F17", "F19"}));
  EXPECT_EQ(cursor_invoice(panel), "F17");
  EXPECT_EQ(table.get_print_headings(),
            (std::vector<std::u8string>{u8"Fakturaer - ordnet efter saldo", u8"Ravn ApS 2024"}));
  screenshot(*panel.window(), "balance-order");

  // The user moves the cursor, then picks number order: the cursor goes back
  // to the invoice the context remembers.
  table.cursor_to(0, 0);
  order.picked(&order.menu()[1]);
  EXPECT_EQ(context.sort_order, Sort_order::number_order);
  EXPECT_EQ(column(table, 0), (Texts{"F17", "F18", "F19"}));
  EXPECT_EQ(cursor_invoice(panel), "F17");
  EXPECT_EQ(table.get_print_headings().front(), u8"Fakturaer - nummerorden");

  // Unticking the box drops the settled invoice; the cursor has nowhere to
  // go but the first row.
  panel.get_settled_check()->value(0);
  panel.get_settled_check()->do_callback();
  EXPECT_FALSE(context.show_settled);
  EXPECT_EQ(column(table, 0), (Texts{"F18", "F19"}));
  EXPECT_EQ(cursor_invoice(panel), "F18");
}

TEST_F(Invoices_panel_test, TheActionsAskForTheChosenInvoicesVouchersAccountAndCustomer)
{
  auto const book = debtor_book();
  context = Invoices_panel_context(Invoice_number(19), Sort_order::number_order, false);
  auto& panel = open(book);
  press_all(panel);
  EXPECT_EQ(asked, (Texts{"bilag F19", "konto " + ravn_uuid, "kunde " + ravn_uuid}));

  // The table's menu offers the same three.
  asked.clear();
  auto& table = *panel.get_table();
  table.cursor_to(0, 0);
  auto const menu = table.build_context_menu({}, table.get_selected_area());
  for (auto const& item : menu.get_items())
    if (item.label && std::string(item.label) == "Vis k&unde") item.callback(&table, item.user_data);
  pump();
  EXPECT_EQ(asked, Texts{"kunde " + krage_uuid});

  // Leaving the list remembers the invoice under the cursor.
  delete &panel;
  EXPECT_EQ(context.selected_invoice, Invoice_number(18));
}

// Without an invoice the actions asked the main window for an invalid
// voucher and an empty customer; now they do nothing.
TEST_F(Invoices_panel_test, ABookWithoutInvoicesShowsAnEmptyListAndItsActionsDoNothing)
{
  auto const book = debtor_book(false);
  context.selected_invoice = Invoice_number(17);
  auto& panel = open(book);
  EXPECT_EQ(panel.get_table()->rows(), 0);
  EXPECT_STREQ(panel.get_order_selector()->text(), "Prioriteret orden");
  press_all(panel);
  EXPECT_TRUE(asked.empty());
  delete &panel;
  EXPECT_FALSE(context.selected_invoice.is_valid());
}

TEST_F(Invoices_panel_test, TheViewAtTheLargestTextKeepsItsControlsAndTheirLabelsInside)
{
  test_support::use_program_look_and_feel(1.4);
  auto const book = debtor_book();
  auto& panel = open(book);
  screenshot(*panel.window(), "very-large");
  for (auto const* label : {"Vis &bilag", "Vis &kundekonto", "Vis ku&nde", as_charptr(Invoices_panel::settled_label)}) {
    SCOPED_TRACE(label);
    auto* const widget = labelled<Fl_Widget>(panel, label);
    ASSERT_NE(widget, nullptr);
    EXPECT_LE(widget->x() + widget->w(), panel.x() + panel.w());
    EXPECT_LE(widget->y() + widget->h(), panel.y() + panel.h());
    int w = 0, h = 0;
    widget->measure_label(w, h);
    EXPECT_LE(w, widget->w());
  }
  test_support::use_program_look_and_feel(1.0);
}
