/*
 * Checks the table from which a user picks an invoice, and the dialogue around it. The fixture
 * builds a book with three entries and hands the table pointers to the book, the rows and a
 * context that remembers the chosen invoice. The tests read the cells, the cursor and the popup
 * menu directly, and the last two run the blocking dialogue with keys prepared beforehand.
 */
#include "ravnbok_gui_base/invoice_selection_table.hpp"

#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/ravnbok_gui_base/debtor_book.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Invoice_table_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(900, 300, "Fakturaer");
  gui_base_test::Debtor_book debtor;
  // Read from the book, so it must be declared after debtor: members are initialised in the order
  // of declaration.
  std::vector<Invoice_balance> rows = debtor.book.get_invoice_balance_list();
  Invoices_panel_context context;

  Invoice_selection_table& make_table(Invoice_selection_table::parameter_type p)
  {
    window.begin();
    auto& table = *add_widget<Invoice_selection_table>(10, 10, 880, 280, std::move(p));
    window.end();
    return table;
  }

  // The three empty braces are the menu actions left unset; the final true fills the table at
  // once.
  Invoice_selection_table& make_table() { return make_table({&debtor.book, &rows, &context, {}, {}, {}, true}); }

  static std::vector<std::string> row_texts(Invoice_selection_table const& table, long r)
  {
    std::vector<std::string> texts;
    for (long c = 0; c < table.cols(); ++c) texts.push_back(u8string_to_string(table.get_canonical(r, c, true)));
    return texts;
  }

  static std::vector<std::string> menu_labels(Popup_menu const& menu)
  {
    std::vector<std::string> labels;
    // A null label is turned into an empty text, since a string cannot be built from a null
    // pointer.
    for (auto const& item : menu.get_items()) labels.push_back(item.label ? item.label : "");
    return labels;
  }
};

TEST_F(Invoice_table_test, EachInvoiceIsARowWithItsTotalAndOpenBalance)
{
  auto& table = make_table();
  // Stops the test here on a wrong count, as the lines below read rows 0 to 2.
  ASSERT_EQ(table.rows(), 3);
  EXPECT_EQ(u8string_to_string(table.get_column_layout(3).heading), "forfalds-\ndato");
  EXPECT_EQ(row_texts(table, 0),
            (std::vector<std::string>{"F1", "Ravn & Søn ApS", "2024-03-01", "2024-03-15", "1.250,00", "1.250,00"}));
  EXPECT_EQ(row_texts(table, 1)[5], "300,00");
  // The credit note's total is negative; paid out, it is settled.
  EXPECT_EQ(row_texts(table, 2),
            (std::vector<std::string>{"F3", "Ravn & Søn ApS", "2024-03-08", "", "-250,00", "0,00"}));
}

TEST_F(Invoice_table_test, TheCursorGoesToTheRememberedInvoiceOrTheFirstRow)
{
  struct Case {
    long selected;
    long row;
  };
  // Invoice 2 stands in row 1. Number 9 is not in the list and 0 stands for nothing remembered,
  // and both fall back to row 0.
  Case const cases[] = {{2, 1}, {3, 2}, {9, 0}, {0, 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.selected);
    // Must be set before the table is made, because the cursor is expected in place straight after
    // construction.
    context.selected_invoice = c.selected ? Invoice_number(c.selected) : Invoice_number();
    auto& table = make_table();
    EXPECT_EQ(table.get_cursor_position().row, c.row);
    EXPECT_TRUE(table.has_result());
    EXPECT_EQ(table.get_result().invoice_number, rows[static_cast<std::size_t>(c.row)].invoice_number);
    auto* gone = &table;
    // Takes the table out of the window, so that the next round does not stack another on top of
    // it.
    remove_widget(&window, &gone);
  }
}

TEST_F(Invoice_table_test, TheTableFillsOnlyWhenAskedAndAnEmptyListHoldsNoPick)
{
  auto& table = make_table({&debtor.book, &rows, &context, {}, {}, {}, false});
  EXPECT_EQ(table.rows(), 0);
  EXPECT_FALSE(table.has_result());
  EXPECT_FALSE(table.get_result().invoice_number.is_valid());
  table.update();
  EXPECT_EQ(table.rows(), 3);
  // The table was given the address of rows, so update() sees the emptied list without being
  // handed it again.
  rows.clear();
  table.update();
  EXPECT_EQ(table.rows(), 0);
  EXPECT_FALSE(table.has_result());
}

TEST_F(Invoice_table_test, TheMenuOffersOnlyTheActionsThatAreSet)
{
  int vouchers = 0;
  auto& bare = make_table();
  EXPECT_EQ(menu_labels(bare.build_context_menu({}, bare.get_selected_area())),
            (std::vector<std::string>{"Kopiér", "Kopiér alt"}));
  auto& full = make_table({&debtor.book, &rows, &context, [&vouchers] { ++vouchers; }, [] {}, [] {}, true});
  auto const menu = full.build_context_menu({}, full.get_selected_area());
  // The & marks the shortcut letter of a menu entry. The actions come first and the two copy
  // entries, present in both menus, last.
  EXPECT_EQ(menu_labels(menu),
            (std::vector<std::string>{"Vis &bilag", "Vis &kundekonto", "Vis k&unde", "Kopiér", "Kopiér alt"}));
  // The divider belongs to the last action and draws the line between the actions and the copy
  // entries.
  EXPECT_NE(menu.get_items()[2].flags & FL_MENU_DIVIDER, 0);
  auto const& item = menu.get_items()[0];
  // Calls the entry as FLTK would, with its own user data, which must lead to the action given for
  // vouchers.
  item.callback(nullptr, item.user_data);
  EXPECT_EQ(vouchers, 1);
}

TEST_F(Invoice_table_test, SelectInvoiceReturnsThePickedNumberOrNone)
{
  // Prepared before the call, since Select_invoice does not return until the dialogue is closed.
  // The cursor starts in the first row, so one step down picks invoice 2.
  when_shown("Vælg faktura", [](Fl_Window& w) {
    press_key(w, FL_Down);
    press_return(w);
  });
  EXPECT_EQ(Select_invoice(debtor.book, u8"Vælg faktura"), Invoice_number(2));
  when_shown("Vælg faktura", [](Fl_Window& w) { press_escape(w); });
  EXPECT_FALSE(Select_invoice(debtor.book, u8"Vælg faktura").is_valid());
}

TEST_F(Invoice_table_test, ABookWithoutInvoicesOffersNothingToPick)
{
  when_shown("Vælg faktura", [](Fl_Window& w) {
    // With nothing to pick, Return must leave the dialogue open; Escape is then needed to end it,
    // or the call would not return.
    press_return(w);
    EXPECT_TRUE(w.shown());
    press_escape(w);
  });
  gui_base_test::Debtor_book const empty(true, false);
  EXPECT_FALSE(Select_invoice(empty.book, u8"Vælg faktura").is_valid());
}

}  // namespace
