/*
 * Shows the panel with the list of books in a window and records what it asks for. The panel is
 * given four callbacks, which add a word for the action, and the book's name where there is one,
 * to the fixture's list. A test presses keys, clicks buttons or calls menu entries and then
 * compares the whole list, so a missing, extra or misplaced request fails it. The names are plain
 * text with no books behind them.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/shell/book_select_panel.hpp"
#include "ravnbok_gui/shell/book_select_table.hpp"

#include <string>
#include <utility>
#include <vector>

#include <FL/Fl.H>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support/test_support.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

class Book_select_panel_test : public test_support::Gui_test {
protected:
  Book_select_panel& make(std::vector<std::u8string> names)
  {
    auto& window = make_window<quorix::Window>(look_and_feel.panel_width, look_and_feel.panel_height, u8"Vælg");
    Book_select_requests requests{
        .new_book = [this] { requested.push_back(u8"ny"); },
        .open_book = [this](std::u8string const& name) { requested.push_back(u8"åbn " + name); },
        .backup_book = [this](std::u8string const& name) { requested.push_back(u8"kopi " + name); },
        .delete_book = [this](std::u8string const& name) { requested.push_back(u8"slet " + name); },
    };
    // Made between the window's constructor and end(), so FLTK puts the panel in the window, which
    // then owns and deletes it.
    auto* const panel = new Book_select_panel(requests, book, std::move(names));
    window.end();
    show(window);
    // The key tests need the focus on the table, as FLTK offers a key to the widget with the focus
    // first.
    panel->get_table()->take_focus();
    pump();
    return *panel;
  }

  Book book;
  std::vector<std::u8string> requested;
};

}  // namespace

TEST_F(Book_select_panel_test, WithoutBooksOnlyANewBookCanBeAskedFor)
{
  auto& panel = make({});
  auto& window = *panel.window();
  EXPECT_NE(labelled(panel, "Opret &nyt regnskab"), nullptr);
  // The buttons that need a book are missing altogether, not just greyed out.
  EXPECT_EQ(labelled(panel, "Åbn valgte regnskab (Enter)"), nullptr);
  EXPECT_EQ(labelled(panel, "Slet valgte regnskab (DEL)"), nullptr);
  screenshot(window, "empty");

  // The empty list names no book: nothing is asked for.
  panel.open_book();
  panel.backup_book();
  panel.delete_book();
  press_key(window, FL_Delete);
  pump();
  EXPECT_TRUE(requested.empty());

  // With no book to open, Enter asks for a new one; in a list with books the same key opens the
  // selected one.
  press_return(window);
  pump();
  EXPECT_EQ(requested, std::vector<std::u8string>{u8"ny"});
}

TEST_F(Book_select_panel_test, TheKeysAndButtonsAskForTheSelectedBook)
{
  auto& panel = make({u8"Ravn ApS 2023", u8"Ravn ApS 2024"});
  auto& window = *panel.window();
  EXPECT_EQ(panel.selected_name(), u8"Ravn ApS 2023");
  screenshot(window, "two-books");

  // The first row is selected from the start, so Enter opens the 2023 book. Rows count from 0: row
  // 1 is the 2024 book, which both the deletion and the backup then name.
  press_return(window);
  pump();
  panel.get_table()->focus_on_row(1);
  press_key(window, FL_Delete);
  panel.backup_book();
  click(*labelled(panel, "Opret &nyt regnskab"));
  pump();
  EXPECT_EQ(requested, (std::vector<std::u8string>{u8"åbn Ravn ApS 2023", u8"slet Ravn ApS 2024",
                                                   u8"kopi Ravn ApS 2024", u8"ny"}));
}

TEST_F(Book_select_panel_test, TheListTypesAheadOffersItsMenuAndPrintsUnderItsHeading)
{
  // Two of the names begin with the letter typed below, one with a capital and one without, so the
  // test can tell the first match from the last.
  auto& panel = make({u8"Ravn ApS 2023", u8"Ørn ApS 2024", u8"ørkenen"});
  auto& window = *panel.window();
  auto& table = *panel.get_table();

  // "ø" finds the first name that begins with it, either case.
  press_key(window, 0xf8, 0, "ø");
  EXPECT_EQ(panel.selected_name(), u8"Ørn ApS 2024");

  // The same three entries whichever row was clicked.
  for (long row : {0L, 2L}) {
    auto const menu = table.build_context_menu({row, 0}, table.get_selected_area());
    std::vector<std::pair<std::string, int>> items;
    for (auto const& item : menu.get_items()) items.emplace_back(item.label, item.shortcut);
    // The key stands both in the label's text and as a code, 13 being the carriage return. The
    // backup entry has no key and carries 0.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"Åbn regnskabet (Enter)", 13},
                                                               {"Opret &sikkerhedskopi af regnskabet", 0},
                                                               {"Slet regnskabet (DEL)", FL_Delete}}));
    // Opened, the menu shows each shortcut once, in its own column.
    EXPECT_EQ(menu.shown_labels(), (std::vector<std::string>{"Åbn regnskabet", "Opret &sikkerhedskopi af regnskabet",
                                                             "Slet regnskabet"}));
  }
  // Its entries ask for the book under the cursor, each picked in a menu of
  // its own.
  auto const menu = table.build_context_menu({0, 0}, table.get_selected_area());
  // The menu was built for row 0 while the cursor stands on row 1 after the typing, and all three
  // requests name the book of row 1: the cursor decides, not the row clicked.
  for (auto const& item : menu.get_items()) {
    item.callback(&table, item.user_data);
    pump();
  }
  EXPECT_EQ(requested, (std::vector<std::u8string>{u8"åbn Ørn ApS 2024", u8"kopi Ørn ApS 2024", u8"slet Ørn ApS 2024"}));

  test_support::Temp_dir dir;
  auto const file = dir / "regnskaber.pdf";
  {
    // The inner block ends the printer before pdftotext reads the file.
    auto printer = Text_printer::get_pdf_text_printer(file, 80, Text_printer::portrait);
    table.print(*printer, u8"");
  }
  auto const text = test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
  EXPECT_NE(text.find("Ravnbok: regnskabsoversigt"), std::string::npos) << text;
  for (auto const* name : {"Ravn ApS 2023", "Ørn ApS 2024", "ørkenen"}) EXPECT_NE(text.find(name), std::string::npos);
}
