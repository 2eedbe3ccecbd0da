/*
 * Drives the tables from which a user picks a line of text, one account or several accounts, and
 * the windows around them. Some tests put a table straight into the fixture's window and look at
 * its cursor, selection and result; others call the dialogue functions, which return once their
 * window has closed, so the keys to press are registered with when_shown first. A
 * Select_account_context carries the account under the cursor from one window to the next. The
 * table writes to it as the cursor moves, so it has to outlive the table.
 */
#include "ravnbok_gui_base/account_selection_table.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_gui_base/select_account.hpp"
#include "ravnbok_gui_base/selection_window.hpp"
#include "ravnbok_gui_base/simple_selection_table.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

// Puts the heading line on top, so callers give only data rows, each ending in a newline. Cells
// left out at the end of a row are empty.
Layout chart(std::string const& rows)
{
  std::istringstream file(
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n" + rows);
  return Layout(file);
}

// A heading, proper accounts, a sum and a sum control, as charts have them.
Layout small_chart()
{
  // Tests address these by row index: 900 is row 0, 1000 row 1, 1010 row 2, the sum 1999 row 3,
  // 2000 row 4, 5820 row 5 and the control 9999 row 6. A row put in between shifts the indexes
  // they expect.
  return chart("900;RESULTATOPGØRELSE;t\n"
               "1000;Salg;i;sa;U25;;;1010\n"
               "1010;Salg udland;i\n"
               "1999;Indtægter i alt;si;;;1000;nej\n"
               "2000;Varekøb;o;vk;I25;;x\n"
               "5820;Bank;a;bk;;;x;5001\n"
               "9999;Kontrol;sk;;;900\n");
}

// 1,000 accounts whose names begin with letters of both cases, the Danish
// ones among them, in a shuffled order of letters.
Layout thousand_accounts()
{
  std::u8string const letters[] = {u8"b", u8"A", u8"ø", u8"C", u8"Æ", u8"d", u8"å", u8"E", u8"Ø", u8"æ"};
  std::string rows;
  for (int n = 0; n < 1000; ++n) {
    // The ten letters repeat, so account 10000 + n begins with letters[n % 10]: 10006 is the first
    // with å, 10016 the next.
    auto const letter = letters[n % 10];
    rows += std::to_string(10000 + n) + ";" + u8string_to_string(letter) + "konto " + std::to_string(n) + ";o\n";
  }
  return chart(rows);
}

class Selection_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(800, 400, "Valg");
  // The tables write to it until the windows go after the test.
  Select_account_context context;

  template <typename T, typename P>
  T& make_table(P p)
  {
    window.begin();
    auto& table = *add_widget<T>(10, 10, 780, 380, p);
    window.end();
    return table;
  }

  static std::string text(Expanding_input_table const& table, long r, long c)
  {
    return u8string_to_string(table.get_canonical(r, c, true));
  }
};

}  // namespace

TEST(Type_ahead, LettersMatchTheirOtherCaseTheDanishWay)
{
  struct Case {
    char8_t const* text;
    char8_t const* typed;
    bool match;
  };
  // Æ, Ø and Å match their small forms but not their look-alikes: å does not find Aaen, although
  // aa is an old spelling of it, and o does not find ørred. An empty text matches nothing.
  Case const cases[] = {{u8"Æbler", u8"æ", true}, {u8"øl", u8"Ø", true}, {u8"Åen", u8"å", true},
                        {u8"Aaen", u8"å", false}, {u8"bank", u8"B", true}, {u8"", u8"b", false},
                        {u8"ørred", u8"o", false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.text));
    EXPECT_EQ(begins_with_typed_letter(c.text, c.typed), c.match);
  }
}

TEST_F(Selection_test, ASimpleListStartsOnItsPreselectedRowOrRowZero)
{
  std::vector<std::u8string> const items{u8"Første regnskab", u8"Andet regnskab", u8"Tredje regnskab"};
  // With three items, -1 lies before the list and 3 just past its end; both fall back to row 0,
  // while 1 is taken as it is.
  for (long preselected : {-1L, 1L, 3L}) {
    SCOPED_TRACE(preselected);
    auto& table = make_table<Simple_selection_table>(Simple_selection_table::parameter_type{items, preselected, true});
    long const expected = preselected == 1 ? 1 : 0;
    // Comparing the whole area as text checks the selection and the cursor in one go. For row 1 it
    // reads "rb 1, re 2, cb 0, ce 1, cr 1, cc 0, sr 1, sc 0".
    EXPECT_EQ(table.get_selected_area().to_string(),
              "rb " + std::to_string(expected) + ", re " + std::to_string(expected + 1) +
                  ", cb 0, ce 1, cr " + std::to_string(expected) + ", cc 0, sr " + std::to_string(expected) +
                  ", sc 0");
    EXPECT_TRUE(table.has_result());
    EXPECT_EQ(u8string_to_string(table.get_result()), u8string_to_string(items[expected]));
    EXPECT_FALSE(table.col_header());
    EXPECT_EQ(table.get_letter_select_column(), 0);
    // The table is taken out before the next turn builds another in the same place. remove_widget
    // wants the address of a pointer, and the reference is not to be used after it.
    auto* gone = &table;
    remove_widget(&window, &gone);
  }
}

// An empty list once answered that it held a pick: OK then closed the
// window with no text at all as the choice.
TEST_F(Selection_test, AnEmptyListHoldsNoPick)
{
  std::vector<std::u8string> const none;
  // Row 0 is asked for, but an empty list has no such row.
  auto& table = make_table<Simple_selection_table>(Simple_selection_table::parameter_type{none, 0, false});
  EXPECT_FALSE(table.has_result());
  EXPECT_EQ(u8string_to_string(table.get_result()), "");

  // Starting from a text of its own shows whether the dialogue left the result alone or merely
  // emptied it.
  std::u8string result = u8"uændret";
  when_shown("Vælg regnskab", [](Fl_Window& w) {
    press_return(w);
    EXPECT_TRUE(w.shown());
    // Enter is refused here, so Escape has to end the dialogue, or run_dialogue would not return.
    press_escape(w);
  });
  run_dialogue<Selection_window<Simple_selection_table>>(
      u8"Vælg regnskab", Simple_selection_table::parameter_type{none, 0, false}, result);
  EXPECT_EQ(u8string_to_string(result), "uændret");
}

TEST_F(Selection_test, TypeAheadSearchesFromTheTopAndOtherTextGoesToTheTable)
{
  std::vector<std::u8string> const items{u8"bank", u8"Ærø", u8"Bilag", u8"ærlig", u8"1000"};
  auto& table = make_table<Simple_selection_table>(Simple_selection_table::parameter_type{items, 3, true});
  show(window);
  table.take_focus();
  struct Case {
    char const* typed;
    long row;
  };
  // Typing the same letter again stays on the first row with it; a digit
  // is searched too, a space is not.
  Case const cases[] = {{"B", 0}, {"b", 0}, {"æ", 1}, {"Æ", 1}, {"x", 1}, {"1", 4}, {" ", 4}};
  // All cases use one table, so each starts where the last one ended: x matches nothing and stays
  // on row 1, and the space leaves the cursor on row 4, where the digit put it. The second æ would
  // reach ærlig on row 3 if the search went on from the cursor.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.typed);
    // For æ the first byte is only half the UTF-8 letter; the full letter goes in the last
    // argument. The cast keeps such a byte from becoming a negative key where char is signed.
    press_key(window, static_cast<unsigned char>(c.typed[0]), 0, c.typed);
    EXPECT_EQ(table.get_cursor_position().row, c.row);
  }
}

TEST_F(Selection_test, TheAccountTableShowsTheChartByStyle)
{
  // The tables hold a pointer to the chart and go only after the test body, so it is handed to
  // keep() and not left as a local.
  auto const& layout = keep(small_chart());
  auto& proper = make_table<Account_selection_table>(Account_selection_table::parameter_type{
      &layout, Account_selection_table_base::select_proper_account, Account_number(), &context, nullptr});
  EXPECT_EQ(proper.cols(), 5);
  ASSERT_EQ(proper.rows(), 7);
  EXPECT_EQ(text(proper, 1, 0), "1000");
  EXPECT_EQ(text(proper, 1, 2), "Indtægt");
  EXPECT_EQ(text(proper, 1, 3), "sa");
  EXPECT_EQ(text(proper, 1, 4), "U25");
  EXPECT_EQ(u8string_to_string(proper.get_column_layout(4).heading), "moms-\nkode");
  EXPECT_TRUE(proper.account_is_selectable(Account_number(1000)));
  EXPECT_FALSE(proper.account_is_selectable(Account_number(1999)));
  // Neither a sum nor a heading may be picked in this style, though both are listed among the
  // seven rows.
  EXPECT_FALSE(proper.account_is_selectable(Account_number(900)));

  auto& any = make_table<Account_selection_table>(Account_selection_table::parameter_type{
      &layout, Account_selection_table_base::select_any_account, Account_number(), &context, nullptr});
  // This style adds columns 5 to 7: where a sum's range begins, a Ja for accounts marked x in the
  // chart, and the ERST number.
  EXPECT_EQ(any.cols(), 8);
  EXPECT_EQ(text(any, 3, 5), "1000");  // the sum's range begins at 1000
  EXPECT_EQ(text(any, 1, 5), "");
  EXPECT_EQ(text(any, 4, 6), "Ja");
  EXPECT_EQ(text(any, 1, 6), "");
  EXPECT_EQ(text(any, 5, 7), "5001");
  EXPECT_EQ(text(any, 2, 7), "");
  EXPECT_TRUE(any.account_is_selectable(Account_number(1999)));
}

TEST_F(Selection_test, TheCursorGoesToTheHighlightOrTheContextsAccount)
{
  auto const& layout = keep(small_chart());
  struct Case {
    // Zero means no account, in this member and the next, and is turned into a default
    // Account_number below.
    long highlight;
    long focus;
    long row;
  };
  // The next account when the number is not in the chart; row 0 beyond it.
  Case const cases[] = {{1005, 0, 2}, {100000, 0, 0}, {0, 2000, 4}, {0, 0, 0}, {1000, 5820, 1}};
  // 1005 lies between row 1 and row 2 and goes on to 1010 on row 2. In the last case the highlight
  // 1000 wins over the context's 5820, so the cursor is on row 1 and not row 5.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.highlight);
    context.focus_account = c.focus ? Account_number(c.focus) : Account_number();
    auto& table = make_table<Account_selection_table>(Account_selection_table::parameter_type{
        &layout, Account_selection_table_base::select_proper_account,
        c.highlight ? Account_number(c.highlight) : Account_number(), &context, nullptr});
    EXPECT_EQ(table.get_cursor_position().row, c.row);
    // Building the table leaves the context alone.
    EXPECT_EQ(context.focus_account, c.focus ? Account_number(c.focus) : Account_number());
    auto* gone = &table;
    remove_widget(&window, &gone);
  }
}

// OK once returned the context's account even when the cursor had been put
// on another by the highlight and never moved.
TEST_F(Selection_test, ThePickIsTheAccountUnderTheCursorWhenItMayBeChosen)
{
  auto const& layout = keep(small_chart());
  context.focus_account = Account_number(5820);
  auto& table = make_table<Account_selection_table>(Account_selection_table::parameter_type{
      &layout, Account_selection_table_base::select_proper_account, Account_number(2000), &context, nullptr});
  // The highlight put the cursor on 2000, so the context's 5820 is not the answer.
  EXPECT_EQ(table.get_result(), Account_number(2000));
  show(window);
  table.take_focus();
  press_key(window, FL_Up);
  // Moving the cursor updates the context even on a sum, but there the table offers no pick: the
  // result is an invalid number, not the last account that was allowed.
  EXPECT_EQ(context.focus_account, Account_number(1999));
  EXPECT_FALSE(table.has_result());
  EXPECT_FALSE(table.get_result().is_valid());
  press_key(window, FL_Up);
  EXPECT_EQ(table.get_result(), Account_number(1010));
}

TEST_F(Selection_test, SeveralAccountsArePickedFromARange)
{
  auto const& layout = keep(small_chart());
  auto& table = make_table<Multi_account_selection_table>(Multi_account_selection_table::parameter_type{
      &layout, Account_selection_table_base::select_proper_account, Account_number(1000), &context, nullptr});
  show(window);
  table.take_focus();
  // Shift extends the selection from 1000 over four rows: 1000, 1010, the sum 1999 and 2000.
  for (int i = 0; i < 3; ++i) press_key(window, FL_Down, FL_SHIFT);
  auto const picked = table.get_result();
  ASSERT_EQ(picked.size(), 3U);  // the sum between them is left out
  EXPECT_EQ(picked[0].get_account_number(), Account_number(1000));
  EXPECT_EQ(picked[2].get_account_number(), Account_number(2000));
  EXPECT_TRUE(table.has_result());
}

TEST_F(Selection_test, TheAccountTableDrawsRowsThatMayNotBeChosenInTheirOwnColours)
{
  auto const& layout = keep(small_chart());
  // Puts the cursor on row 2, so that rows 0 to 3 show the inactive, normal and cursor colours
  // side by side.
  context.focus_account = Account_number(1010);
  auto& table = make_table<Account_selection_table>(Account_selection_table::parameter_type{
      &layout, Account_selection_table_base::select_proper_account, Account_number(), &context, nullptr});
  show(window);
  auto const shot = screenshot(window, "account-table");
  EXPECT_TRUE(std::filesystem::exists(shot));
  // Just inside each cell: the background its row is drawn with.
  auto const pixel = [&](long r, long c) {
    auto const p = table.cell_position_and_size(r, c);
    // One pixel in from the corner keeps clear of the cell's edge and, as far as possible, of its
    // text.
    auto const rgb = test_support::shown_pixel(window, p.x + 1, p.y + 1);
    return Colour{rgb[0], rgb[1], rgb[2]};
  };
  auto const& colours = look_and_feel.colours;
  EXPECT_EQ(pixel(0, 3), colours.inactive.background);   // the heading
  EXPECT_EQ(pixel(3, 0), colours.inactive.background);   // the sum
  EXPECT_EQ(pixel(1, 0), colours.normal.background);
  EXPECT_EQ(pixel(2, 0), colours.cursor.background);
}

TEST_F(Selection_test, TypeAheadInAWindowOfAThousandAccountsThenEnterPicksAndEscapeDoesNot)
{
  auto const layout = thousand_accounts();
  struct Case {
    char const* typed;
    long account;
  };
  // Letters of the pattern b A ø C Æ d å E Ø æ from account 10000 on.
  Case const cases[] = {{"a", 10001}, {"A", 10001}, {"ø", 10002}, {"Ø", 10002}, {"æ", 10004},
                        {"Å", 10006}, {"e", 10007}, {"B", 10000}, {"z", 10000}};
  // Each turn opens a new window with the cursor on the first account. That is why z, which no
  // name begins with, gives 10000. A typed æ finds 10004, which has a capital Æ, ahead of the
  // small one at 10009.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.typed);
    when_shown("Vælg konto", [&](Fl_Window& w) {
      press_key(w, static_cast<unsigned char>(c.typed[0]), 0, c.typed);
      press_return(w);
    });
    EXPECT_EQ(Select_account(layout, u8"Vælg konto", Account_selection_table_base::select_proper_account),
              Account_number(c.account));
  }

  // Unlike the calls above, the next two share a context, so the second window can begin where the
  // first ended.
  Select_account_context remembered;
  when_shown("Vælg konto", [](Fl_Window& w) {
    press_key(w, 'd', 0, "d");
    press_escape(w);
  });
  // The d moved the cursor to 10005 before Escape. The call returns an invalid number, but the
  // context has already been told of the move.
  EXPECT_FALSE(Select_account(layout, remembered, u8"Vælg konto", Account_selection_table_base::select_proper_account)
                   .is_valid());
  // The next pick starts where this one was left.
  EXPECT_EQ(remembered.focus_account, Account_number(10005));
  when_shown("Vælg konto", [](Fl_Window& w) { press_return(w); });
  EXPECT_EQ(Select_account(layout, remembered, u8"Vælg konto", Account_selection_table_base::select_proper_account),
            Account_number(10005));
}

TEST_F(Selection_test, OkLeavesTheWindowOpenOnARowThatMayNotBeChosen)
{
  auto const layout = small_chart();
  for (auto style : {Account_selection_table_base::select_proper_account, Account_selection_table_base::select_any_account}) {
    SCOPED_TRACE(style);
    // Opens the window with the cursor on the sum, which one style refuses and the other allows.
    Select_account_context on_the_sum{Account_number(1999)};
    bool still_open = false;
    when_shown("Konto", [&](Fl_Window& w) {
      screenshot(w, "window");
      press_return(w);
      still_open = w.shown();
      // Escape is sent only if Enter was refused; without it the dialogue would go on and
      // Select_account would not return.
      if (still_open) press_escape(w);
    });
    auto const picked = Select_account(layout, on_the_sum, u8"Konto", style);
    // In the proper style the window stays open and, once cancelled, gives no account; in the
    // other Enter closes it and returns the sum.
    EXPECT_EQ(still_open, style == Account_selection_table_base::select_proper_account);
    EXPECT_EQ(picked.is_valid(), style == Account_selection_table_base::select_any_account);
  }
}

TEST_F(Selection_test, SimpleSelectReturnsTheTextOrNothing)
{
  std::vector<std::u8string> const items{u8"Standardkontoplan.csv", u8"Forening.csv"};
  when_shown("Vælg kontoplan", [](Fl_Window& w) {
    press_key(w, FL_Down);
    press_return(w);
  });
  EXPECT_EQ(u8string_to_string(Simple_select(u8"Vælg kontoplan", items, 0)), "Forening.csv");
  when_shown("Vælg kontoplan", [](Fl_Window& w) { press_escape(w); });
  // A cancel gives an empty text, even though row 1 was preselected.
  EXPECT_EQ(u8string_to_string(Simple_select(u8"Vælg kontoplan", items, 1)), "");
}

TEST_F(Selection_test, APrintableWindowHasAPrintButtonAndTheTablesHeadings)
{
  std::vector<std::u8string> const items{u8"Bank", u8"Kasse"};
  std::u8string result;
  window.end();
  // A window built while a group is current becomes a subwindow of it in FLTK, so no group may be
  // current when the box is built.
  Fl_Group::current(nullptr);
  // The box is never shown; its widgets can be examined as soon as it is built. It is given the
  // result by reference, which is why that is declared first.
  Selection_window<Simple_selection_table> box(u8"Vælg", Simple_selection_table::parameter_type{items, 0, false},
                                               result, {true, {u8"Konti", u8"Ravn ApS"}});
  box.end();
  std::vector<std::string> labels;
  for (int i = 0; i < box.children(); ++i)
    if (auto* const group = box.child(i)->as_group(); group && group != &box.get_table())
      for (int j = 0; j < group->children(); ++j)
        if (auto const* const button = dynamic_cast<Fl_Button const*>(group->child(j))) labels.push_back(button->label());
  EXPECT_EQ(labels, (std::vector<std::string>{u8string_to_string(Print_button::default_label()), "Fortryd (Esc)",
                                               "OK (Enter)"}));
  ASSERT_EQ(box.get_table().get_print_headings().size(), 2U);
  EXPECT_EQ(u8string_to_string(box.get_table().get_print_headings()[1]), "Ravn ApS");
}
