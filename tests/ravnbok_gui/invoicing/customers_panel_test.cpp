/*
 * Drives the customer list as a user would, with clicks, keys and dialogues, and then looks at the
 * book to see what was kept. A test arms its answers to the coming windows first and then makes
 * the click that opens them, because the click returns only when the dialogues are done. The panel
 * shares a context with the test that holds the uuid of the selected customer, and it sends
 * requests for other views to callbacks that are noted in a list. Changes are read from the book,
 * in some tests after opening it again.
 */
#include "ravnbok_gui/invoicing/customers_panel.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl_Check_Button.H>

#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/edit_customer_dialogue.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace debtor_test;
using shell_test::label_of;
using shell_test::labelled;
using shell_test::shown_text;
using shell_test::text_of;
using shell_test::type;

namespace {

using Texts = std::vector<std::string>;

// The windows are found by their titles, so these must match to the letter, including the capital
// K in the last one.
std::string const new_title = "Ravnbok - Ravn ApS 2024 - Ny kunde";
std::string const edit_title = "Ravnbok - Ravn ApS 2024 - Redigér kunde";
std::string const show_title = "Ravnbok - Ravn ApS 2024 - Vis Kunde";

Texts shortcuts(Book const& book)
{
  Texts texts;
  for (auto const& c : book.cget_customers().get_all()) texts.push_back(u8string_to_string(c.shortcut));
  // Sorted by bytes and not the Danish way, only to make the comparison independent of the
  // register's order.
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Adds to the debtor book's fixture a context that outlives each panel and a record of what the
// panels asked for.
class Customers_test : public Debtor_book_test {
protected:
  Customers_panel& open(Book& book)
  {
    auto& window = shown_window_for_views();
    // The callbacks only note what was asked, with the uuid, so no other view has to be built.
    Customers_panel_requests requests{
        .show_invoices = [this](std::string const& uuid) { asked.push_back("invoices " + uuid); },
        .show_account_sheet = [this](std::string const& uuid) { asked.push_back("account " + uuid); },
    };
    return build_view<Customers_panel>(window, requests, book, context);
  }

  // Fills the editor's fields from the texts, Genvej first, and saves.
  void fill_and_save(std::string const& title, std::vector<std::u8string> const& texts)
  {
    // Only arms the answer, so it must be called before the click that opens the editor. The texts
    // are copied into the callback because it runs after this function has returned. Fields beyond
    // the given texts keep what they hold.
    when_shown(title, [texts](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_customer_dialogue&>(window);
      for (std::size_t i = 0; i < texts.size(); ++i) dialogue.field(i).set_value(texts[i]);
      click(*labelled(dialogue, "&Gem"));
    });
  }

  // Passed to every panel opened in a test, which is how a later panel can find the customer
  // selected in an earlier one.
  Customers_panel_context context;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(Customers_test, TheListIsSortedTheDanishWayWithBalancesAndReopensOnTheRememberedCustomer)
{
  auto book = debtor_book();
  book.add_customers(std::vector<Customer>{customer("33333333-3333-4333-8333-333333333333", u8"Ærø", u8"Ærø Fisk"),
                                           customer("44444444-4444-4444-8444-444444444444", u8"Zebra", u8"Zebra A/S"),
                                           customer("55555555-5555-4555-8555-555555555555", u8"aage", u8"Aage")});
  // Set before the panel is built, which then starts with its cursor on this customer.
  context.uuid = krage_uuid;
  auto& panel = open(book);
  auto& table = *panel.get_table();
  EXPECT_EQ(table.cols(), Customer_table::number_columns_condensed);
  // "aa" is "å" in Danish order.
  EXPECT_EQ(column(table, 0), (Texts{"krage", "ravn", "Zebra", "Ærø", "aage"}));
  // The balances stand in the order of the rows, so krage's 500,00 comes first; a customer without
  // invoices shows 0,00.
  EXPECT_EQ(column(table, 4), (Texts{"500,00", "-250,00", "0,00", "0,00", "0,00"}));
  EXPECT_EQ(table.get_cursor_position().row, 0);
  EXPECT_EQ(context.uuid, krage_uuid);
  EXPECT_EQ(table.get_print_headings(), (std::vector<std::u8string>{u8"Kundeliste", u8"Ravn ApS 2024"}));
  screenshot(*panel.window(), "list");

  // Moves to ravn, whose uuid must still be in the context once the panel is gone.
  table.cursor_to(1, 0);
  auto* gone = &panel;
  remove_widget(panel.window(), &gone);
  EXPECT_EQ(context.uuid, ravn_uuid);
  auto& again = open(book);
  EXPECT_EQ(again.get_table()->get_cursor_position().row, 1);

  // The box changes the number of columns, and the cursor is then on the first row again.
  click(*labelled<Fl_Check_Button>(again, "Vis &alle felter"));
  EXPECT_EQ(again.get_table()->cols(), Customer_table::number_columns_all);
  EXPECT_EQ(again.get_table()->get_cursor_position().row, 0);
  screenshot(*again.window(), "all-columns");
}

TEST_F(Customers_test, ShowingAndTheMenusActOnTheSelectedCustomer)
{
  auto book = debtor_book();
  auto& panel = open(book);
  auto& table = *panel.get_table();
  table.cursor_to(1, 0);
  // A single customer gets every action, including those that open a view or the editor.
  EXPECT_EQ(labels_of(table.build_context_menu({1, 0}, table.get_selected_area())),
            (Texts{"Vis kundek&onto", "Vis fak&turaer", "Vis &kunde", "&Redigér kunde", "Slet kunde (DEL)", "Kopiér",
                   "Kopiér alt"}));
  // With two rows selected, only deleting and copying are left, since the other actions need one
  // customer.
  table.set_selection(0, 0, 1, 0);
  EXPECT_EQ(labels_of(table.build_context_menu({1, 0}, table.get_selected_area())),
            (Texts{"Slet valgte kunder (DEL)", "Kopiér", "Kopiér alt"}));

  // Ends the selection of two rows, so that the buttons below act on ravn alone.
  table.cursor_to(1, 0);
  click(*labelled(panel, "Vis kundek&onto"));
  click(*labelled(panel, "Vis fak&turaer"));
  pump();
  EXPECT_EQ(asked, (Texts{"account " + ravn_uuid, "invoices " + ravn_uuid}));

  // Filled in by the callback, so the comparison after the click also proves that the dialogue was
  // opened.
  std::string balance;
  when_shown(show_title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_customer_dialogue&>(window);
    EXPECT_EQ(text_of(dialogue.field(1)), "Ravn & Søn ApS");
    // The dialogue is the editor's own class, but when a customer is only shown it has a button to
    // close it and none to save.
    EXPECT_FALSE(labelled(dialogue, "&Gem"));
    EXPECT_TRUE(labelled(dialogue, "Luk (Esc)"));
    balance = label_of(labelled<Label>(dialogue, "Samlet fakturasaldo: -250,00 kr"));
    screenshot(dialogue, "show-only");
    press_escape(dialogue);
  });
  click(*labelled(panel, "Vis &kunde"));
  EXPECT_EQ(balance, "Samlet fakturasaldo: -250,00 kr");
  EXPECT_EQ(table.get_cursor_position().row, 0);
}

TEST_F(Customers_test, AddingAndEditingGoThroughTheEditorAndTheBook)
{
  auto book = debtor_book();
  auto& panel = open(book);
  // The texts go to the first five fields: shortcut, name, email, telephone and first address
  // line.
  fill_and_save(new_title, {u8"mus", u8"Mus & Co", u8"mus@eksempel.dk", u8"12345678", u8"Musevej 1"});
  click(*labelled(panel, "&Ny kunde"));
  auto const added = book.cget_customers().from_name_or_shortcut(u8"mus");
  ASSERT_TRUE(added.is_valid());
  EXPECT_EQ(u8string_to_string(added.address1), "Musevej 1");
  // The new customer becomes the selected one, both in the context and by the cursor's row.
  EXPECT_EQ(context.uuid, added.internal_uuid);
  EXPECT_EQ(column(*panel.get_table(), 0)[static_cast<std::size_t>(panel.get_table()->get_cursor_position().row)],
            "mus");

  // The book read again holds it.
  book = Book();
  book = reopened();
  EXPECT_EQ(shortcuts(book), (Texts{"krage", "mus", "ravn"}));
}

TEST_F(Customers_test, TheEditorRefusesEmptyAndTakenNamesAndKeepsTheTypedFields)
{
  struct Case {
    std::u8string shortcut;
    std::u8string name;
    std::string message;
  };
  // The shortcut is checked before the name, so two empty fields give the message about the
  // shortcut. A customer's name is also taken as a shortcut, as "krage byg" shows, and letter case
  // makes no difference.
  Case const cases[] = {
      {u8"", u8"", "Feltet 'Genvej' må ikke være tomt"},
      {u8"ny", u8"", "Feltet 'Navn' må ikke være tomt"},
      {u8"ny", u8"RAVN", "Kunde med navn eller genvej 'RAVN' findes allerede"},
      {u8"krage byg", u8"Nyt navn", "Kunde med navn eller genvej 'krage byg' findes allerede"},
  };
  auto book = debtor_book();
  // Left after a refused save with Escape, or with the window's close box
  // (or a signal's close): the refused fields once reached the caller that
  // way, to be written.
  for (bool const close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "the close box" : "Escape");
    // Lives outside the dialogue, as a caller's customer does, and must still be empty when the
    // dialogue has closed.
    Customer edited;
    when_shown(new_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_customer_dialogue&>(window);
      // All the refusals happen in one open dialogue, so each one must leave it usable for the
      // next.
      for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        type(dialogue.field(0), c.shortcut);
        type(dialogue.field(1), c.name);
        std::string shown;
        // Armed before the click, as the message box holds the click until it is answered.
        answer_box("Ravnbok", &shown);
        click(*labelled(dialogue, "&Gem"));
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(dialogue.shown());
        EXPECT_EQ(text_of(dialogue.field(1)), u8string_to_string(c.name));
      }
      if (close_box) {
        // In FLTK a window's close box runs the window's callback, so calling it does the same.
        dialogue.do_callback();
      } else {
        screenshot(dialogue, "editor");
        press_escape(dialogue);
      }
    });
    run_dialogue<Edit_customer_dialogue>(book, u8"Ravnbok - Ravn ApS 2024 - Ny kunde", edited, false);
    // The caller learns that nothing is to be done.
    EXPECT_FALSE(edited.is_valid());
    // Looked at as well as the validity, so that typed text left in an otherwise invalid customer
    // is noticed.
    EXPECT_EQ(edited.shortcut, u8"");
  }
}

TEST_F(Customers_test, EditingSavesOnlyAChangeAndDeletingIsAllOrNone)
{
  auto book = debtor_book();
  // A customer without invoices, on row 2 after krage and ravn, and therefore one that can be
  // deleted.
  book.add_customer(customer("33333333-3333-4333-8333-333333333333", u8"spurv", u8"Spurv"));
  auto& panel = open(book);
  auto& table = *panel.get_table();
  // Kept to show later that saving an unchanged customer writes nothing to the book.
  auto const before = book.get_metadata();

  table.cursor_to(2, 0);
  // Presses the save button without touching a field.
  when_shown(edit_title, [](Fl_Window& window) { click(*labelled(dynamic_cast<Fl_Group&>(window), "&Gem")); });
  click(*labelled(panel, "&Redigér kunde"));
  EXPECT_EQ(book.get_metadata().metadata_map, before.metadata_map);

  table.cursor_to(2, 0);
  fill_and_save(edit_title, {u8"spurv", u8"Spurv ApS"});
  click(*labelled(panel, "&Redigér kunde"));
  EXPECT_EQ(book.cget_customers().name_from_uuid("33333333-3333-4333-8333-333333333333"), u8"Spurv ApS");
  EXPECT_EQ(table.get_cursor_position().row, 2);

  // Escape on the question changes nothing.
  table.set_selection(1, 0, 2, 0);
  std::string question;
  // The question is answered with Escape, which must count as no.
  when_shown("Ravnbok", [&](Fl_Window& box) {
    question = shown_text(box);
    press_escape(box);
  });
  press_key(*panel.window(), FL_Delete);
  EXPECT_EQ(question, "Bekræft sletning af:\nravn, Ravn & Søn ApS\nspurv, Spurv ApS\n");
  EXPECT_EQ(shortcuts(book).size(), 3u);

  // Ravn has invoices: neither goes.
  std::string refusal;
  // Alt+T presses the confirming button. The question and the refusal have the same window title,
  // so the two answers must be armed in the order in which the boxes appear.
  when_shown("Ravnbok", [](Fl_Window& box) { press_key(box, 't', FL_ALT, "t"); });
  answer_box("Ravnbok", &refusal);
  table.set_selection(1, 0, 2, 0);
  click(*labelled(panel, "Slet kunde (DEL)"));
  // rfind from position 0 asks whether the text starts this way; the reason that follows is not
  // compared.
  EXPECT_EQ(refusal.rfind("Fejl ved sletning af kunder:\nKunde 'Ravn & Søn ApS' kan ikke slettes", 0), 0u) << refusal;
  // Spurv could have been deleted alone, as the next step shows, but stays because ravn in the
  // same selection is refused.
  EXPECT_EQ(shortcuts(book), (Texts{"krage", "ravn", "spurv"}));

  table.cursor_to(2, 0);
  when_shown("Ravnbok", [](Fl_Window& box) { press_key(box, 't', FL_ALT, "t"); });
  click(*labelled(panel, "Slet kunde (DEL)"));
  EXPECT_EQ(shortcuts(book), (Texts{"krage", "ravn"}));
}

TEST_F(Customers_test, AWriteProtectedOrClosedBookIsOnlyShown)
{
  auto book = debtor_book();
  // Set before the panel is opened, so that the panel is built for a book that may not be changed.
  book.set_read_only(true);
  auto& panel = open(book);
  // The buttons that would change the book are absent, not just greyed out.
  for (auto const* absent : {"Slet kunde (DEL)", "&Ny kunde", "&Redigér kunde", "Tilføj poster fra &csv-fil"})
    EXPECT_FALSE(labelled(panel, absent)) << absent;
  for (auto const* present : {"Vis kundek&onto", "Vis fak&turaer", "Vis &kunde"})
    EXPECT_TRUE(labelled(panel, present)) << present;
  EXPECT_TRUE(labelled<Fl_Check_Button>(panel, "Vis &alle felter"));
  auto& table = *panel.get_table();
  table.cursor_to(0, 0);
  EXPECT_EQ(labels_of(table.build_context_menu({0, 0}, table.get_selected_area())),
            (Texts{"Vis kundek&onto", "Vis fak&turaer", "Vis &kunde", "Kopiér", "Kopiér alt"}));
  // The key has no button to be hidden with it, so it is tried separately: both customers must
  // still be there.
  press_key(*panel.window(), FL_Delete);
  EXPECT_EQ(shortcuts(book).size(), 2u);
  screenshot(*panel.window(), "read-only");
}

// The file as a spreadsheet user's Python script writes it: a byte-order
// mark, TAB separators, fields quoted where they hold ";", CRLF line ends.
TEST_F(Customers_test, ACsvFileFromPythonImportsFieldByFieldAndSkipsDuplicates)
{
  auto book = debtor_book();
  // The spaces in the name test that the path survives both the command line and the file chooser.
  auto const file = home.path() / "kunder fra regneark.csv";
  int status = -1;
  // The encoding utf-8-sig writes the byte-order mark. The double quotes in the first note make
  // the writer quote that field and double the quotes within it, which the reader must undo.
  test_support::run_command(
      "python3 -c 'import csv, sys\n"
      "with open(sys.argv[1], \"w\", newline=\"\", encoding=\"utf-8-sig\") as f:\n"
      "  w = csv.writer(f, delimiter=\"\\t\", lineterminator=\"\\r\\n\")\n"
      "  w.writerow([\"genvej\", \"navn\", \"email\", \"telefon\", \"adr1\", \"adr2\", \"adr3\", \"adr4\", \"cvr\", "
      "\"note1\", \"note2\"])\n"
      "  w.writerow([\"mus\", \"Mus; Rotte & Co\", \"mus@eksempel.dk\", \"12 34 56 78\", \"Musevej 1\", \"1. sal\", "
      "\"8000 Aarhus C\", \"Danmark\", \"12345678\", \"Betaler \\\"altid\\\" for sent\", \"Åben; ærlig\"])\n"
      "  w.writerow([\"RAVN\", \"Ravnekongen\"])\n"
      "  w.writerow([\"spurv\", \"Spurv\"])\n"
      "  w.writerow([\"SPURV\", \"Spurv igen\"])\n"
      "' '" + file.string() + "'",
      &status);
  ASSERT_EQ(status, 0);
  // Makes sure that the file does start with the mark, or the import would not be tested against
  // it.
  ASSERT_EQ(test_support::read_file(file).substr(0, 3), "\xef\xbb\xbf");

  auto& panel = open(book);
  std::string description;
  std::string skipped;
  std::string added;
  // The import opens its windows in this order: description, file chooser, skipped lines and
  // number added. All four are armed before the click that sets them off.
  answer_box("Tilføj kunder fra csv-fil", &description);
  when_shown("Vælg csv-fil med kundeinformation",
             [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  answer_box("Visse poster i filen overspringes", &skipped);
  answer_box("Ravnbok", &added);
  click(*labelled(panel, "Tilføj poster fra &csv-fil"));

  EXPECT_EQ(description.rfind("Filen skal være en csv-fil i utf-8 kodning, og kolonnerne indlæses som følger:\n"
                              "A  genvej\nB  navn\n",
                              0),
            0u);
  EXPECT_EQ(skipped, "Linje 3: Kunde med navn eller genvej 'RAVN' findes allerede\n- posten overspringes\n"
                     "Linje 5: Kunde med navn eller genvej 'SPURV' findes allerede\n- posten overspringes\n");
  EXPECT_EQ(added, "2 kunde(r) tilføjet");

  // The book in hand is let go before it is opened again, so that the fields compared below come
  // from what was stored.
  book = Book();
  book = reopened();
  auto const mus = book.cget_customers().from_name_or_shortcut(u8"mus");
  ASSERT_TRUE(mus.is_valid());
  EXPECT_EQ(mus.to_fields(),
            (std::vector<std::u8string>{string_to_u8string(mus.internal_uuid), u8"mus", u8"Mus; Rotte & Co",
                                        u8"mus@eksempel.dk", u8"12 34 56 78", u8"Musevej 1", u8"1. sal",
                                        u8"8000 Aarhus C", u8"Danmark", u8"12345678", u8"Betaler \"altid\" for sent",
                                        u8"Åben; ærlig"}))
      << "the stored fields after the uuid";
  EXPECT_EQ(shortcuts(book), (Texts{"krage", "mus", "ravn", "spurv"}));
}

TEST_F(Customers_test, AnEmptyNameStopsTheImportWithNothingAdded)
{
  auto book = debtor_book();
  auto const file = home.path() / "kunder.csv";
  test_support::write_file(file, "genvej;navn\r\nmus;Mus\r\n\r\n;;\r\nspurv;Spurv\r\n");
  auto const before = shortcuts(book);
  auto& panel = open(book);
  std::string error;
  std::string description;
  answer_box("Tilføj kunder fra csv-fil", &description);
  when_shown("Vælg csv-fil med kundeinformation",
             [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  // Takes the place of the boxes for skipped lines and number added, which are not expected here.
  answer_box("Fejl ved indlæsning af csv-fil", &error);
  click(*labelled(panel, "Tilføj poster fra &csv-fil"));
  // The empty line counts: the line of separators is line 4.
  EXPECT_EQ(error, "Linje 4: Kundenavn må ikke være tomt");
  EXPECT_EQ(shortcuts(book), before);
  EXPECT_EQ(panel.get_table()->rows(), 2);
}

TEST_F(Customers_test, TheCustomerListPicksOneCustomerOrNone)
{
  auto const book = debtor_book();
  when_shown("Vælg kunde", [](Fl_Window& w) {
    // Typing the letter moves to ravn and Return picks it.
    press_key(w, 'r', 0, "r");
    press_return(w);
  });
  EXPECT_EQ(Select_customer(book, u8"Vælg kunde").internal_uuid, ravn_uuid);
  when_shown("Vælg kunde", [](Fl_Window& w) { press_escape(w); });
  // Escape gives a customer that is not valid, which callers must test for before using it.
  EXPECT_FALSE(Select_customer(book, u8"Vælg kunde").is_valid());
}
