/*
 * Drives the window in which the user picks an account or an invoice number, both through
 * Select_account_or_invoice and through F2 in the input field. Each test first gives when_shown a
 * handler for the title it expects, then makes the call that opens the window; the handler plays
 * the user's keys and button presses, and the result is checked afterwards. The handler has to be
 * in place first, because the call returns only with the finished pick. The expected numbers rest
 * on the order of the rows in Debtor_book.
 */
#include "ravnbok_gui_base/account_or_invoice_selection.hpp"

#include <functional>
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/ravnbok_gui_base/debtor_book.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

std::string const both_title = "Vælg konto eller fakturanummer";

// The first widget of the type, and label when one is given, in the group.
template <typename W>
W* find_widget(Fl_Group& group, std::string const& label = {})
{
  // Searches depth first: a child is tested before its own descendants, and those before the next
  // sibling. The label must match in full, its "&" included, and a widget without a label matches
  // only when none is asked for.
  for (int i = 0; i < group.children(); ++i) {
    auto* const child = group.child(i);
    if (auto* const widget = dynamic_cast<W*>(child);
        widget && (label.empty() || (widget->label() && label == widget->label())))
      return widget;
    if (auto* const inner = child->as_group())
      if (auto* const found = find_widget<W>(*inner, label)) return found;
  }
  return nullptr;
}

class Account_or_invoice_test : public test_support::Gui_test {
protected:
  static void press(Fl_Window& w, std::string const& label)
  {
    auto* const button = find_widget<Fl_Button>(w, label);
    // A failed ASSERT leaves press only, so the steps after it in the calling handler still run.
    ASSERT_NE(button, nullptr) << label;
    click(*button);
  }
};

TEST_F(Account_or_invoice_test, WithoutInvoicesToPickThePlainAccountListOpens)
{
  for (bool debtor : {false, true}) {
    SCOPED_TRACE(debtor);
    gui_base_test::Debtor_book const setup(debtor, false);
    // Waiting for this title, not both_title, is itself part of the check. The search also covers
    // hidden widgets, so a null result means that no invoice table was built at all.
    when_shown("Vælg konto", [](Fl_Window& w) {
      EXPECT_EQ(find_widget<Invoice_selection_table>(w), nullptr);
      press_key(w, FL_Down);
      press_return(w);
    });
    // 1000 is the first account and 1100 the next that takes postings.
    EXPECT_EQ(Select_account_or_invoice(setup.book), Account_or_invoice_number(Account_number(1100)));
  }
}

TEST_F(Account_or_invoice_test, TheWindowSwitchesBetweenAccountsAndInvoices)
{
  gui_base_test::Debtor_book const setup;
  // The steps run in order; an empty picked stands for a cancelled window.
  struct Case {
    std::vector<std::string> steps;
    std::string picked;
  };
  // "Konti" and "Fakturaer" press the buttons; the others are keys.
  Case const cases[] = {
      {{"Return"}, "1000"},
      {{"Fakturaer", "Fakturaer", "Down", "Return"}, "F2"},
      {{"Fakturaer", "Konti", "Down", "Return"}, "1100"},
      {{"alt+f", "Down", "Down", "Return"}, "F3"},
      {{"Fakturaer", "Escape"}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.picked);
    when_shown(both_title, [&c](Fl_Window& w) {
      // In the second case the repeated "Fakturaer" must leave the invoices up: one Down then goes
      // from F1 to F2. Any step not named here becomes a button label, so "Konti" looks for "Vis
      // &Konti".
      for (auto const& step : c.steps) {
        if (step == "Return") press_return(w);
        else if (step == "Escape") press_escape(w);
        else if (step == "Down") press_key(w, FL_Down);
        else if (step == "alt+f") press_key(w, 'f', FL_ALT, "f");
        else press(w, "Vis &" + step);
      }
    });
    EXPECT_EQ(Select_account_or_invoice(setup.book).to_string(), c.picked);
  }
}

// Enter on a line that takes no postings keeps the window open.
TEST_F(Account_or_invoice_test, OkOnARowThatMayNotBeChosenPicksNothing)
{
  gui_base_test::Debtor_book const setup;
  int stayed = 0;
  when_shown(both_title, [&stayed](Fl_Window& w) {
    // The heading 1500, then the sum 1900, then the account 5600.
    press_key(w, FL_Down);
    // The first Down went from 1000 to 1100. Return on 1500 and on 1900 leaves the window shown,
    // and on 5600 closes it, so stayed ends at 2.
    for (int i = 0; i < 3; ++i) {
      press_key(w, FL_Down);
      press_return(w);
      stayed += w.shown() ? 1 : 0;
    }
  });
  EXPECT_EQ(Select_account_or_invoice(setup.book).to_string(), "5600");
  EXPECT_EQ(stayed, 2);
}

TEST_F(Account_or_invoice_test, F2InTheFieldOffersTheInvoicesWithTheirBalancesAndPutsThePickInTheField)
{
  gui_base_test::Debtor_book const setup;
  auto& window = make_window<Fl_Window>(500, 100, "Kladde");
  int notified = 0;
  std::function<void()> action = [&notified] { ++notified; };
  window.begin();
  auto& field = *add_widget<account_or_invoice_number_input_field>(setup.book, 10, 10, 300, 25, &action);
  window.end();
  // Set before the count is checked, so the single notification expected below also shows that
  // set_value sends none.
  field.set_value(u8"5820");
  show(window);
  Fl::focus(&field.text_field().text_input());

  std::vector<std::string> shown;
  when_shown(both_title, [&shown](Fl_Window& w) {
    screenshot(w, "accounts");
    press(w, "Vis &Fakturaer");
    auto* const table = find_widget<Invoice_selection_table>(w);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->visible());
    screenshot(w, "invoices");
    // Joins the number in column 0 with the balance in column 5, giving "F1 1.250,00" for the
    // first row.
    for (long r = 0; r < table->rows(); ++r)
      shown.push_back(u8string_to_string(table->get_canonical(r, 0, true) + u8" " + table->get_canonical(r, 5, true)));
    press_key(w, FL_Down);
    press_return(w);
  });
  press_key(window, FL_F + 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"F1 1.250,00", "F2 300,00", "F3 0,00"}));
  EXPECT_EQ(u8string_to_string(field.get_value()), "F2");
  EXPECT_EQ(notified, 1);

  // Escape must leave both the earlier pick and the notification count as they were.
  when_shown(both_title, [](Fl_Window& w) { press_escape(w); });
  press_key(window, FL_F + 2);
  EXPECT_EQ(u8string_to_string(field.get_value()), "F2");
  EXPECT_EQ(notified, 1);
}

}  // namespace
