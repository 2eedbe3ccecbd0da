/*
 * Drives the chart of accounts view through real windows and key presses, on a book and a program
 * folder made for each test. A test makes a book, opens the view on it and sets up the answers to
 * the dialogues before pressing the key that opens them. Results are then checked in two places:
 * in the table on screen, and in the chart saved in the book's folder. The context, the temporary
 * settings and the list of shown accounts belong to the fixture, so a test can change or read them
 * while the view is open.
 */
#include "ravnbok_gui/registers/layout_panel.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_gui/registers/account_editor_dialogue.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/selection_window.hpp"
#include "ravnbok_gui_base/simple_selection_table.hpp"
#include "tests/ravnbok_gui/registers/chart_test_support.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

namespace fs = std::filesystem;

// An installed chart beside the shipped one, named so that it sorts first
// in the view's list: ten accounts the test book lacks (2000 to 2090), and
// accounts that clash with it by number (1000) or by name (3010).
constexpr std::string_view extended_chart =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i;;S;;;1010\n"
    "2000;Lokaler;t\n"
    "2010;Husleje;o;hu;S;;;2030\n"
    "2020;El;o;;S;;;2050\n"
    "2030;Varme;o;;S;;;2080\n"
    "2040;Vand;o;;S;;;2070\n"
    "2050;Rengøring;o;;S;;;2150\n"
    "2060;Forsikringer;o;;;;;2180\n"
    "2070;Kontorartikler;o;;S;;;2450\n"
    "2080;Telefon;o;;S;;;2410\n"
    "2090;Lokaler i alt;so;;;2000\n"
    "3000;Fragt ud;o;;;;;1830\n"
    "3010;fragt;o\n";

std::string const editor_title = "Ravnbok - Ravn ApS 2024 - Redigér konto";

class Layout_panel_test : public chart_test::Chart_test {
protected:
  // Each call opens a new window with a new panel. The book must outlive the panel, so the tests
  // pass one handed to keep().
  Layout_panel& view(Book& book)
  {
    // As the main window does, the view shrinks to a smaller screen.
    auto& window = make_window<Fl_Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                          std::min(look_and_feel.panel_height, Fl::h()), "Kontoplan");
    // FLTK adds a new widget to the group that is open, so the panel becomes a child of the window
    // and is deleted with it. That is why no test deletes it.
    auto* const panel = new Layout_panel([this](Account_number n) { shown_accounts.push_back(n); }, installation,
                                         temporary, book, context);
    // Closes the group; widgets made later would otherwise land in this window too.
    window.end();
    show(window);
    return *panel;
  }

  static Fl_Window& window_of(Layout_panel& panel) { return *panel.window(); }
  static long cursor_row(Layout_panel& panel) { return panel.get_table()->get_cursor_position().row; }
  static std::string cursor_account(Layout_panel& panel)
  {
    auto& table = *panel.get_table();
    return u8string_to_string(table.get_canonical(table.get_cursor_position().row, 0, true));
  }
  // The row of the account, the cursor put on it as the user does.
  static void go_to(Layout_panel& panel, long number)
  {
    // Compares the text of column 0 with the number as the program writes it. A number that is not
    // in the chart leaves the cursor where it was, so a test should name an account that exists.
    auto& table = *panel.get_table();
    for (long r = 0; r < table.rows(); ++r)
      if (table.get_canonical(r, 0, true) == Account_number(number).to_u8string()) table.cursor_to(r, 0);
    // The key presses that follow are meant for the table, so it needs the keyboard focus.
    table.take_focus();
  }

  // The resources are copied first, so the extra chart is added to the copy and the shipped folder
  // stays as it is. This member must stay above installation, which is built from its path:
  // members are initialised in the order they are declared.
  fs::path const program = [this] {
    fs::copy(RAVNBOK_RESOURCES, home / "program", fs::copy_options::recursive);
    test_support::write_file(home / "program/kontoplaner/Udvidet.csv", extended_chart);
    return home / "program";
  }();
  Ravnbok_installation_files installation{(program / "ravnbok").u8string(), home.path() / "user", u8"", u8"",
                                          [](std::u8string_view p) { return fs::path(p); }};
  Layout_panel_context context;
  std::vector<Account_number> shown_accounts;
};

TEST_F(Layout_panel_test, TheViewListsTheChartWithBalancesOnTheRememberedAccount)
{
  auto& book = keep(closable());
  // Set before the view is made, because the view places its cursor while it is built.
  context.focus_account = Account_number(5820);
  auto& panel = view(book);
  auto& table = *panel.get_table();
  EXPECT_EQ(table.cols(), 9);
  EXPECT_EQ(table.rows(), 8);
  EXPECT_EQ(cursor_account(panel), "5820");
  // Column 8, the last of the nine, holds the balance. The two rows checked here carry the same
  // amount with opposite signs.
  EXPECT_EQ(u8string_to_string(table.get_canonical(cursor_row(panel), 8, true)), "1.000,00");
  EXPECT_EQ(u8string_to_string(table.get_canonical(0, 8, true)), "-1.000,00");
  ASSERT_EQ(table.get_print_headings().size(), 2U);
  EXPECT_EQ(u8string_to_string(table.get_print_headings()[1]), "Ravn ApS 2024");
  for (auto const* label : {"&Ny konto", "Slet konto (DEL)", "R&edigér konto", "Vis &konto",
                            "Tilføj konti fra standardkontoplan (INS)"})
    EXPECT_NE(labelled(window_of(panel), label), nullptr) << label;
  screenshot(window_of(panel), "chart");

  // The cursor is remembered for the next view.
  press_key(window_of(panel), FL_Up);
  EXPECT_EQ(context.focus_account, Account_number(5600));
}

// The standard chart's long names were cut ("Fremmed arbejde og underl…")
// while the empty shortcut column took the spare width.
TEST_F(Layout_panel_test, TheStandardChartFitsItsColumnsAtTheNormalAndTheLargestText)
{
  auto const resources = fs::path(RAVNBOK_RESOURCES);
  std::ifstream chart(resources / "kontoplaner" / "Mindre virksomhed med moms.csv");
  auto& book = keep(Book(user_files, general, temporary, u8"Standard 2024", Simple_date(2024, 1, 1),
                         Simple_date(2024, 12, 31), Layout(chart), Vat_codes(resources / "momskoder.csv"), {}, {}, {},
                         {}, {}, {}));
  // The zoom is set before the view is made, since view() takes the window's size from the look
  // and feel.
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    test_support::use_program_look_and_feel(zoom);
    auto& panel = view(book);
    auto& table = *panel.get_table();
    // Guards the check below: with few or no rows, the cells would fit without proving anything
    // about the long names.
    EXPECT_GT(table.rows(), 100);
    shell_test::expect_cells_fit(table);
    screenshot(window_of(panel), zoom > 1 ? "standard-chart-very-large" : "standard-chart");
  }
  // The look and feel outlives the test, so the normal size is put back for the tests after it.
  test_support::use_program_look_and_feel(1.0);
}

TEST_F(Layout_panel_test, TheMenuAndTheShowActionOfferAnAccountSheetOnlyForAccountsThatTakePostings)
{
  auto& book = keep(create());
  auto& panel = view(book);
  auto& table = *panel.get_table();
  // Collects the labels of the menu for a cell in column 0 of the row. An item without a label
  // counts as an empty string, as a std::string can't be made from a null pointer.
  auto const labels = [&](long row) {
    std::vector<std::string> seen;
    auto const menu = table.build_context_menu(rc_pair{row, 0, rc_pair::cell}, table.get_selected_area());
    for (auto const& item : menu.get_items()) seen.push_back(item.label ? item.label : "");
    return seen;
  };
  EXPECT_EQ(labels(0), (std::vector<std::string>{"Vis &konto", "R&edigér konto", "&Indsæt konto", "Slet konto",
                                                  "Kopiér", "Kopiér alt"}));
  EXPECT_EQ(labels(2), (std::vector<std::string>{"R&edigér konto", "&Indsæt konto", "Slet konto", "Kopiér",
                                                  "Kopiér alt"}));

  // The accounts that must be ignored come first. Had 1500 or 1900 opened a sheet, it would stand
  // before 1100 in the list and the comparison would fail.
  for (long number : {1500L, 1900L, 1100L}) {
    go_to(panel, number);
    press_key(window_of(panel), 'k', FL_ALT, "k");
    pump();
  }
  EXPECT_EQ(shown_accounts, std::vector<Account_number>{Account_number(1100)});
}

TEST_F(Layout_panel_test, ANewAccountIsSavedAndTheCursorGoesToIt)
{
  auto& book = keep(create());
  auto& panel = view(book);
  // Registered before the key is pressed, because the checks right after the key already need the
  // dialogue to have been filled in and closed.
  when_shown(editor_title, [](Fl_Window& w) {
    auto& d = dynamic_cast<Edit_account_dialogue&>(w);
    type(*d.number_input(), u8"1200");
    type(*d.name_input(), u8"Porto");
    // Choice 1 is the type saved as "o" in the record below.
    d.type_input()->value(1);
    click(*labelled(d, "&Gem"));
  });
  press_key(window_of(panel), 'n', FL_ALT, "n");
  EXPECT_EQ(record_of(saved_chart(book), 1200), "1200;Porto;o;;;;;;;");
  EXPECT_EQ(cursor_account(panel), "1200");
  EXPECT_EQ(panel.get_table()->rows(), 9);

  // Cancelled, the cursor stays where it was.
  when_shown(editor_title, [](Fl_Window& w) { press_escape(w); });
  press_key(window_of(panel), 'e', FL_ALT, "e");
  EXPECT_EQ(cursor_account(panel), "1200");
}

TEST_F(Layout_panel_test, DeletingAsksFirstAndARefusalIsShown)
{
  auto& book = keep(closable());
  auto& panel = view(book);
  struct Case {
    long number;
    std::string named;
    int button;  // 1 "Nej, fortryd (Esc)", 2 "Sle&t"
    std::string refusal;
    std::string cursor;  // after a deletion, the account before it
  };
  // The cases share one book, so their order matters: 1100 is first kept by answering no and then
  // deleted, which moves the cursor up to 1000. That account has postings, so the last case is
  // refused even though the deletion is confirmed.
  Case const cases[] = {
      {1100, "1100, Fragt", 1, "", "1100"},
      {1100, "1100, Fragt", 2, "", "1000"},
      {1000, "1000, Salg", 2, "Kontoen kan ikke slettes, da der er posteringer på kontoen.", "1000"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.number);
    // Read anew in each case, since the second one changes the file.
    auto const before = test_support::read_file(chart_file(book));
    go_to(panel, c.number);
    std::string question;
    std::string refusal;
    when_shown("Ravnbok", [&](Fl_Window& box) {
      question = shown_text(box);
      auto& choice = dynamic_cast<Choice_dialogue&>(box);
      EXPECT_STREQ(choice.second_button()->label(), "Sle&t");
      (c.button == 1 ? choice.first_button() : choice.second_button())->do_callback();
    });
    // The error box comes after the confirmation and has its own title, so both answers can be set
    // up before the key is pressed.
    if (!c.refusal.empty()) answer_box("Fejl ved sletning af konto", &refusal);
    press_key(window_of(panel), FL_Delete);
    EXPECT_EQ(question, "Bekræft sletning af konto\n" + c.named);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(cursor_account(panel), c.cursor);
    // An account goes only when the deletion is confirmed and not refused. Otherwise the chart
    // file must be the same byte for byte and the account must still be in it.
    bool const deleted = c.button == 2 && c.refusal.empty();
    EXPECT_EQ(test_support::read_file(chart_file(book)) == before, !deleted);
    EXPECT_EQ(saved_chart(book).get_account_description(Account_number(c.number)).is_valid(), !deleted);
  }
}

TEST_F(Layout_panel_test, TenAccountsFromAnInstalledChartAreAddedAllOrNone)
{
  auto& book = keep(create());
  auto& panel = view(book);
  struct Case {
    char const* what;
    int down;  // rows down from the first, then marked with Shift+Down
    int more;
    std::string refusal;
  };
  // Rows are counted from 0 in the extended chart. The first case marks rows 0 to 3, 1000 to 2020,
  // where only 1000 clashes. The second marks rows 11 and 12, where 3000 is new but 3010 has the
  // name of 1100 in other case. The third marks rows 1 to 10, the accounts 2000 to 2090.
  Case const cases[] = {
      {"a number in use", 0, 3, "Konto 1000 findes allerede i kontoplanen"},
      {"a name in use", 11, 1, "Navnet \"fragt\" er allerede brugt til konto 1100"},
      {"ten new accounts", 1, 9, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const before = test_support::read_file(chart_file(book));
    go_to(panel, 1000);
    std::string chart;
    // Return takes the chart the cursor starts on, so the result is read before the key closes the
    // window.
    when_shown("Hvilken kontoplan skal konti tilføjes fra?", [&chart](Fl_Window& w) {
      chart = u8string_to_string(dynamic_cast<Selection_window<Simple_selection_table>&>(w).get_table().get_result());
      press_return(w);
    });
    std::string heading;
    when_shown("Vælg en eller flere konti, der skal tilføjes", [&](Fl_Window& w) {
      auto& table = dynamic_cast<Selection_window<Multi_account_selection_table>&>(w).get_table();
      heading = u8string_to_string(table.get_print_headings().at(0));
      for (int i = 0; i < c.down; ++i) press_key(w, FL_Down);
      for (int i = 0; i < c.more; ++i) press_key(w, FL_Down, FL_SHIFT);
      press_return(w);
    });
    std::string refusal;
    if (!c.refusal.empty()) answer_box("Fejl ved tilføjelse af konti", &refusal);
    press_key(window_of(panel), FL_Insert);
    EXPECT_EQ(chart, "Udvidet.csv");
    EXPECT_EQ(heading, "Standardkontoplan \"Udvidet.csv\"");
    EXPECT_EQ(refusal, c.refusal);
    // A refused selection also held new accounts, such as 2000 in the first case. The unchanged
    // file shows that none of them was added alone.
    if (!c.refusal.empty()) {
      EXPECT_EQ(test_support::read_file(chart_file(book)), before);
    }
  }
  // The eight accounts of the book and the ten new ones make 18.
  auto const saved = saved_chart(book);
  EXPECT_EQ(saved.cget_account_descriptions().size(), 18U);
  EXPECT_EQ(record_of(saved, 2010), "2010;Husleje;o;hu;S;;;2030;;");
  // The chart's line for 2090 stops after six fields; it is saved with empty fields up to ten.
  EXPECT_EQ(record_of(saved, 2090), "2090;Lokaler i alt;so;;;2000;;;;");
  EXPECT_EQ(cursor_account(panel), "2090");
}

TEST_F(Layout_panel_test, AClosedBookRefusesEveryChangeUnlessTheRunPermitsIt)
{
  auto& book = keep(create());
  book.set_closed();
  auto& panel = view(book);
  struct Case {
    char const* what;
    std::function<void()> action;
  };
  // Four actions are called through their handlers, while the ERST update goes through its key.
  // All five must end in the same message.
  Case const actions[] = {
      {"new", [&] { panel.new_account_handler(); }},
      {"edit", [&] { panel.edit_account_handler(); }},
      {"delete", [&] { panel.delete_account_handler(); }},
      {"add", [&] { panel.add_accounts_handler(); }},
      {"ERST", [&] { press_key(window_of(panel), FL_F + 12); }},
  };
  for (auto const& c : actions) {
    SCOPED_TRACE(c.what);
    std::string text;
    answer_box("Regnskabet er afsluttet", &text);
    c.action();
    // The message may come up only once events are handled, so the loop runs until its text has
    // been caught.
    EXPECT_TRUE(run_until([&] { return !text.empty(); }));
    EXPECT_EQ(text, u8string_to_string(Layout_panel::closed_text));
  }
  // Changed while the view is open: the panel must look at the setting when the action is called,
  // not keep what it read when it was made.
  temporary.allow_closed_book_changes = true;
  bool opened = false;
  when_shown(editor_title, [&opened](Fl_Window& w) {
    opened = true;
    press_escape(w);
  });
  panel.new_account_handler();
  EXPECT_TRUE(opened);
}

TEST_F(Layout_panel_test, F12CopiesErstNumbersFromAnInstalledChart)
{
  auto& book = keep(create());
  auto& panel = view(book);
  when_shown("Hvilken kontoplan skal ERST-kontonumre opdateres fra?", [](Fl_Window& w) {
    press_key(w, FL_Down);
    press_return(w);
  });
  press_key(window_of(panel), FL_F + 12);
  // Salg gets the number of the chart's 1000; nothing else matches.
  EXPECT_EQ(record_of(saved_chart(book), 1000), "1000;Salg;i;s;S;;;1010;;");
  EXPECT_EQ(record_of(saved_chart(book), 1100), "1100;Fragt;o;;;;;;;");
}

}  // namespace
