/*
 * Drives the daybook panel as a user would, with simulated keys, clicks and file drops, and checks
 * the cells, the balance line, the message boxes and what the book stores. The fixture holds the
 * shared state: the book, the view context, the queued answers to boxes and the texts of the boxes
 * shown. A test prepares the book first and then calls make(), which opens the panel on it, so
 * what the panel reads at opening must be in place by then. Answers are queued before the action
 * that raises the box, and the recorded texts pile up in boxes until a test clears them.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/daybook/daybook_panel.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>

#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_gui/daybook/daybook_panel_fixture.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace fs = std::filesystem;

// Types one purchase cell by cell and reads the balance line on the way. The expected sums include
// what the fixture's journal already holds, so a change to that journal changes the figures here
// too.
TEST_F(Daybook_panel_test, ANewRowIsFilledAndTheBalanceLineFollowsTheTyping)
{
  make();
  screenshot(window(), "empty");
  // The journal's last voucher is 19 and its latest date 2024-03-05.
  EXPECT_EQ(cell_text(0, 0), "20");
  EXPECT_EQ(cell_text(0, 1), "2024-03-05");
  EXPECT_FALSE(table().is_dirty()) << "a proposal alone is nothing to store";
  // Two tabs pass the voucher and the date and leave their proposals as they are, so typing starts
  // in the text cell, column 2.
  press_tab(window());
  press_tab(window());
  type("Varekøb");
  // Tab leaves the account cell for the VAT cell, passing the "..." button.
  type("kø");
  // The letters "kø" stand inside Varekøb but also begin Købsmoms, account 6010. The test pins
  // 1200 as the one chosen, together with that account's VAT code.
  EXPECT_EQ(cell_text(0, 3), "1200");
  EXPECT_EQ(cell_text(0, 4), "I");
  EXPECT_EQ(table().get_cursor_position().column, 4);
  // An empty type() is a bare Tab: it steps past the VAT cell and keeps the "I" that came with the
  // account. The split of the amount further down depends on that.
  type("");
  type("125");
  // The row has a debit but no contra account yet, so the whole 125,00 is missing on the other
  // side. The line for 1000 comes from the journal, as nothing typed touches that account.
  EXPECT_TRUE(balance_line().starts_with("Kladden er ikke i balance; ubalancen er D 125,00\n1000, Salg: K 400,00\n"))
      << balance_line();
  type("");
  // The letter b is enough to name the bank, account 5820.
  type("b");
  screenshot(window(), "typed");
  EXPECT_TRUE(balance_line().starts_with("Kladden er i balance\n")) << balance_line();
  // The 125,00 is read as including VAT: 100,00 goes to 1200 and 25,00 to 6010, while the bank is
  // credited with all of it. The bank's 1.325,00 is thus 1.200,00 from the journal plus this
  // 125,00.
  for (auto const* line : {"\n1200, Varekøb: D 100,00\n", "\n5820, Bank: K 1.325,00\n", "\n6010, Købsmoms: D 25,00\n"})
    EXPECT_NE(balance_line().find(line), std::string::npos) << line;
  // Tab from the last cell opens the next row with the next voucher number.
  EXPECT_EQ(cell_text(1, 0), "21");
  EXPECT_EQ(cell_text(1, 1), "2024-03-05");
  EXPECT_TRUE(table().is_dirty());

  // Another account takes its own VAT code, none for rent.
  table().cursor_to(0, 3);
  type("husleje");
  EXPECT_EQ(cell_text(0, 3), "1300");
  EXPECT_EQ(cell_text(0, 4), "");
  // Without a VAT code nothing is split off, so rent gets the full 125,00 on top of the 1.000,00
  // in the journal, and the VAT account falls back from 25,00 to zero.
  EXPECT_NE(balance_line().find("\n1300, Husleje: D 1.125,00\n"), std::string::npos) << balance_line();
  EXPECT_NE(balance_line().find("\n6010, Købsmoms: 0,00\n"), std::string::npos) << balance_line();
}

// Runs each key against the same two rows, a filled one and an empty one below it. The table is
// filled anew for every case, so no case sees what an earlier one left.
TEST_F(Daybook_panel_test, FunctionKeysStepCopyAndSwapCells)
{
  make();
  // The cursor's column and the column read afterwards are kept apart, since some keys change a
  // cell other than the one they are pressed in.
  struct Case {
    char const* what;
    long row;
    long column;
    int key;
    int state;
    long read_column;
    char const* expected;
  };
  // The dates cross a month end on purpose: 2024-03-31 steps to 2024-04-01. Row 0 has no row above
  // it, so there F5 works on the cell's own value, and a step down from voucher 1 leaves the cell
  // empty. The F6 case for the account reads column 4: the row above is filled with no VAT code,
  // so the "I" belongs to account 1200 itself. F7 is pressed in the text cell to show that it
  // swaps the amounts of the row from there too.
  Case const cases[] = {
      {"F5 under a date", 1, 1, FL_F + 5, 0, 1, "2024-04-01"},
      {"shift+F5 under a date", 1, 1, FL_F + 5, FL_SHIFT, 1, "2024-03-30"},
      {"F5 under a voucher", 1, 0, FL_F + 5, 0, 0, "2"},
      {"shift+F5 on voucher 1", 0, 0, FL_F + 5, FL_SHIFT, 0, ""},
      {"F5 in the text does nothing", 1, 2, FL_F + 5, 0, 2, ""},
      {"F6 copies the text above", 1, 2, FL_F + 6, 0, 2, "Husleje marts"},
      {"F6 copies an account and its VAT code", 1, 3, FL_F + 6, 0, 4, "I"},
      {"shift+F6 takes the credit above as debit", 1, 5, FL_F + 6, FL_SHIFT, 5, "250,00"},
      {"F7 swaps debit and credit", 0, 2, FL_F + 7, 0, 5, "250,00"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // row() takes the text as its last argument, while the grid shows it in column 2. The order
    // here is voucher, date, account, VAT code, debit, credit, contra account, text; the grid's
    // columns 3 to 7 are account to contra account.
    table().populate_table({row("1", "2024-03-31", "1200", "", "", "250,00", "", "Husleje marts"),
                            row("", "", "", "", "", "", "", "")});
    table().cursor_to(c.row, c.column);
    // The empty row below holds a typed, not yet stored, text.
    press_key(window(), c.key, c.state);
    EXPECT_EQ(cell_text(c.row, c.read_column), c.expected);
  }
  // F7 takes a debit that is still being typed along.
  table().populate_table({row("1", "2024-03-31", "1300", "", "", "", "")});
  table().cursor_to(0, 5);
  // Single key presses without a Tab leave the edit open, so F7 has to take over the unfinished
  // "10" before it can swap. It lands in the credit cell formatted as 10,00.
  press_key(window(), '1', 0, "1");
  press_key(window(), '0', 0, "0");
  press_key(window(), FL_F + 7);
  EXPECT_EQ(cell_text(0, 5), "");
  EXPECT_EQ(cell_text(0, 6), "10,00");
}

// Follows Ctrl+Z through its three outcomes: no question when nothing is typed, a question
// answered with Escape that keeps the typing, and a question answered with the second button that
// brings back the stored rows.
TEST_F(Daybook_panel_test, CtrlZAsksBeforeUnsavedRowsAreThrownAway)
{
  book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "b", "Husleje")});
  make();
  // Nothing typed: the stored daybook comes back without a question.
  press_key(window(), 'z', FL_CTRL, "z");
  EXPECT_TRUE(boxes.empty());

  table().cursor_to(0, 2);
  type("Husleje april");
  answer_boxes({press_escape_on});
  press_key(window(), 'z', FL_CTRL, "z");
  // Stops the test here if no box came, since the next line indexes into the list.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Ravnbok: Kassekladden har ændringer, der ikke er gemt.\n"
            "Vil du fortryde dem og se kassekladden, som den sidst blev gemt?");
  EXPECT_EQ(cell_text(0, 2), "Husleje april") << "the safe answer keeps the rows";

  // The second button is the one that discards. The cast to a reference throws if the box is of
  // another kind, so a different dialogue cannot pass unnoticed.
  answer_boxes({[](Fl_Window& box) { click(*dynamic_cast<Choice_dialogue&>(box).second_button()); }});
  press_key(window(), 'z', FL_CTRL, "z");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(cell_text(0, 2), "Husleje");
  EXPECT_FALSE(table().is_dirty());
}

// Opens a closed book with waiting post-close entries in three states. Each opening gives two
// boxes, first about the entries and then about the state of the book, and the posting button and
// the table's read-only flag must agree with each other.
TEST_F(Daybook_panel_test, OpeningSaysWhyABookTakesNoPostings)
{
  book.append_post_close_daybook_entries({row("1", "2025-01-01", "7000", "", "", "100,00", "")});
  book.set_closed();
  // titles must hold two entries, as the loop below reads both; labels lists the notices expected
  // on the panel, from top to bottom.
  struct Case {
    char const* what;
    bool read_only;
    bool permission;
    std::vector<std::string> titles;
    bool buttons;
    std::vector<std::string> labels;
  };
  // The read-only case has to stay last: the loop sets the flag on the shared book and does not
  // clear it again. In that case the box names only the write protection, while the panel shows
  // both notices.
  Case const cases[] = {
      {"closed, postings permitted", false, true, {"Efterposteringer skal overføres!", "Regnskabet er afsluttet"}, true, {}},
      {"closed", false, false, {"Efterposteringer skal overføres!", "Regnskabet er afsluttet"}, false,
       {"Regnskabet er afsluttet"}},
      {"closed and read-only", true, false, {"Efterposteringer skal overføres!", "Regnskabet er skrivebeskyttet"}, false,
       {"Regnskabet er skrivebeskyttet", "Regnskabet er afsluttet"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only) book.set_read_only(true);
    test_book.temporary.allow_closed_book_changes = c.permission;
    // The list is emptied for each case, so the indexes 0 and 1 below belong to this opening.
    boxes.clear();
    answer_boxes({press_return_on, press_return_on});
    make();
    ASSERT_EQ(boxes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(boxes[i].starts_with(c.titles[i] + ": ")) << boxes[i];
    EXPECT_EQ(shell_test::labelled(*panel, "Bogfør kladden (F10)") != nullptr, c.buttons);
    EXPECT_EQ(table().is_read_only(), !c.buttons);
    std::vector<std::string> labels;
    // The labels are collected in the order of this list, not by their place on the screen. That
    // is why the positions are compared separately once both are found.
    for (auto const* text : {"Regnskabet er skrivebeskyttet", "Regnskabet er afsluttet"}) {
      if (auto const* label = shell_test::labelled<Label>(*panel, text)) {
        labels.push_back(text);
        if (labels.size() == 2) {
          EXPECT_LT(shell_test::labelled<Label>(*panel, labels[0])->y(), label->y());
        }
      }
    }
    EXPECT_EQ(labels, c.labels);
    screenshot(window(), c.read_only ? "read-only" : c.permission ? "closed-permitted" : "closed");
  }
  // These are the boxes of the last case, as the list was cleared at the start of each round.
  EXPECT_EQ(boxes[0],
            "Efterposteringer skal overføres!: VIGTIGT!\n\nDette regnskab indeholder efterposteringer, der ikke er "
            "overført til næste regnskabsperiode\n\nMed \"Funktioner\"->\"Eksportér fil med efterposteringer\" kan du "
            "overføre disse poster\ntil en speciel fil, som du derefter kan importere i regnskabet for næste "
            "periode\nmed \"Funktioner\"->\"Importér fil med efterposteringer fra foregående regnskabsperiode\"\n");
}

// Compares both full texts. The book has no post-close entries here, so each opening gives a
// single box. The two texts share long passages, kept in advice and edited, and differ in the
// beginning and in the word before the last part, "Når" or "Hvis".
TEST_F(Daybook_panel_test, TheClosedBookTextsSayWhetherPostingsArePermitted)
{
  book.set_closed();
  std::string const advice =
      "at du skal opdatere tilsvarende i regnskabet for næste periode.\nDette kan ske ved en eksport af kladdeposter "
      "fra dette regnskab og en\nefterfølgende import i regnskabet for næste periode\n\n";
  std::string const edited =
      " du bogfører kladdeposter i dette regnskab, vil en redigeret udgave af kladdeposterne\nblive gemt til senere "
      "eksport af poster, der kan importeres i regnskabet\nfor den næste periode\n\nSå længe disse poster ikke er "
      "eksporteret, vil du blive spurgt, om du vil eksportere dem,\nhver gang, du åbner dette regnskab.\n\nVær "
      "særligt opmærksom på, hvordan du håndterer moms vedrørende fordringer, der\nførst betales efter udløbet af "
      "indeværende regnskabsperiode - tal med din revisor.\n\n";
  test_book.temporary.allow_closed_book_changes = true;
  answer_boxes({press_return_on});
  make();
  // The permission is changed between the two openings, and a new panel is made to show the other
  // text.
  test_book.temporary.allow_closed_book_changes = false;
  answer_boxes({press_return_on});
  make();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Regnskabet er afsluttet: Dette regnskab er afsluttet.\n\nDu kan bogføre poster i regnskabet, "
                      "men vær opmærksom på,\n" + advice + "Når" + edited);
  EXPECT_EQ(boxes[1], "Regnskabet er afsluttet: Dette regnskab er afsluttet.\nDu kan derfor ikke ændre i "
                      "kassekladden\n\nDu - eller snarere din revisor - kan dog have behov for at bogføre "
                      "yderligere\nposter i regnskabet.\nFor at åbne for dette skal du i \"Indstillinger\"->\"Midlertidige "
                      "indstillinger\"\nsætte flueben ved \"Tillad posteringer i afsluttet regnskab\"\n\nHvis du bogfører "
                      "yderligere poster i regnskabet, skal du være opmærksom på,\n" + advice + "Hvis" + edited);
}

// Uses the book's current uuid as the sign of a store: it changes when rows are stored and stays
// the same when save() finds nothing to do.
TEST_F(Daybook_panel_test, SavingStoresTypedRowsOnceAndAFailedSaveKeepsThem)
{
  make();
  auto const uuid = [&] { return book.get_metadata().get_current_uuid(); };
  auto const before = uuid();
  panel->save();
  EXPECT_EQ(uuid(), before) << "a daybook only looked at is not stored";
  EXPECT_FALSE(book.changed());

  press_tab(window());
  press_tab(window());
  type("Husleje");
  type("1300");
  type("");
  type("1.000");
  panel->save();
  // The row has no contra account and is therefore out of balance, yet it is stored; saving does
  // not demand a balanced daybook. The voucher and date are the untouched proposals, and the typed
  // 1.000 is stored as 1.000,00.
  std::vector const stored{row("20", "2024-03-05", "1300", "", "1.000,00", "", "", "Husleje")};
  EXPECT_EQ(book.cget_daybook(), stored);
  EXPECT_FALSE(table().is_dirty());
  auto const saved = uuid();
  EXPECT_NE(saved, before);
  panel->save();
  EXPECT_EQ(uuid(), saved);

  // A full disk: the rows stay typed, the file as it was.
  auto const file = Book_paths(book.cget_owner().get_book_folder()).daybook();
  auto const on_disk = test_support::read_file(file);
  table().cursor_to(0, 2);
  type("Husleje april");
  {
    // Makes each write call fail with ENOSPC and lets the other calls through by returning 0. The
    // block ends the hook's life right after the save, so the checks that follow run with normal
    // system calls.
    system_calls::scoped_fault_hook const full(
        [](system_calls::call c) { return c == system_calls::call::write ? ENOSPC : 0; });
    EXPECT_THROW(panel->save(), std::runtime_error);
  }
  EXPECT_EQ(cell_text(0, 2), "Husleje april");
  EXPECT_TRUE(table().is_dirty());
  // The failed save must leave the book in memory as it was too, not just the file; otherwise the
  // book would hold rows that are not on the disk.
  EXPECT_EQ(book.cget_daybook(), stored);
  EXPECT_EQ(test_support::read_file(file), on_disk);
}

// Drops a text file and a PDF on a row, then the PDF alone below the rows. The first drop gives
// two boxes, a refusal and a confirmation, so one refused file does not stop the others.
TEST_F(Daybook_panel_test, DroppedFilesAreAttachedToTheRowTheyLandOn)
{
  book.update_daybook({row("12", "2024-04-02", "1300", "", "100,00", "", "b", "Husleje")});
  make();
  test_support::Temp_dir files;
  auto const pdf = files / "faktura april.pdf";
  auto const text = files / "noter.txt";
  std::ofstream(pdf) << "%PDF-1.4\n";
  std::ofstream(text) << "noter\n";
  // On the text cell of the row, or below the rows.
  auto const drop_on = [&](long r, std::vector<fs::path> dropped) {
    // The x position and the height come from row 0, which exists whichever row is asked for. A
    // row number past the end, such as 5, gives a point 5 pixels above the table's lower edge
    // instead.
    auto const cell = table().cell_position_and_size(0, 2);
    Fl::e_x = cell.x + cell.w / 2;
    Fl::e_y = r < table().rows() ? table().cell_position_and_size(r, 2).y + cell.h / 2 : table().y() + table().h() - 5;
    table().file_drop(std::move(dropped));
    pump();
  };
  answer_boxes({press_return_on, press_return_on, press_return_on});
  drop_on(0, {text, pdf});
  drop_on(5, {pdf});
  ASSERT_EQ(boxes.size(), 3u) << boxes.front();
  EXPECT_TRUE(boxes[0].starts_with("Fejl ved tilføjelse af bilag: Filen ")) << boxes[0];
  EXPECT_EQ(boxes[1], "Bilagsfiler tilføjet: \"faktura april.pdf\" tilføjet til bilag 12\n");
  EXPECT_EQ(boxes[2], "Bilagsfiler tilføjet: \"faktura april.pdf\" tilføjet  uden bilagsnummer\n");
  auto const& vouchers = book.cget_daybook_vouchers();
  // One file belongs to voucher 12; the second entry in the list is the one dropped below the
  // rows, attached without a number.
  EXPECT_EQ(vouchers.number_vouchers_for_transaction(Transaction_or_invoice_number(Transaction_number(12))), 1);
  EXPECT_EQ(vouchers.get_list().size(), 2u);
}

// Cells that need a look: a text in an account cell that names no account
// in the error colours, a date after today reversed, the text of a voucher
// with files in light green, whatever the cursor.
TEST_F(Daybook_panel_test, CellColoursShowErrorsWarningsAndVoucherFiles)
{
  // Reckoned from today's date, so the row lies in the future whenever the test runs.
  auto const tomorrow = (Simple_date::today() + Simple_date::Days(1)).iso();
  book.update_daybook({row("20", "2024-04-02", "9999", "", "100,00", "", "b", "Ukendt konto"),
                       row("21", tomorrow, "1300", "", "50,00", "", "b", "Fremtidig dato"),
                       row("22", "2024-04-03", "1300", "", "75,00", "", "b", "Med bilag")});
  test_support::Temp_dir files;
  std::ofstream(files / "kvittering.pdf") << "%PDF-1.4\n";
  book.add_daybook_voucher(Transaction_or_invoice_number(Transaction_number(22)), files / "kvittering.pdf");
  // Places the cursor below the three stored rows, 0 to 2, and must be set before make().
  context.cursor_row = 3;
  make();
  auto const& colours = look_and_feel.colours;
  // Asks for the colour directly and passes the cursor as a flag, so a cell can be checked with
  // and without it while the real cursor stays put.
  auto const colour_of = [&](long r, long c, bool cursor) {
    return table().determine_cell_colour(r, c, cursor, false, table().get_display_data(r, c, true));
  };
  EXPECT_EQ(colour_of(0, 3, false), colours.error);
  EXPECT_EQ(colour_of(1, 1, false), colours.normal.reversed());
  // The cursor's colour wins over the date warning, but not over the mark for voucher files: the
  // text of row 2 stays highlighted in both states.
  EXPECT_EQ(colour_of(1, 1, true), colours.cursor);
  EXPECT_EQ(colour_of(0, 1, false), colours.normal);
  EXPECT_EQ(colour_of(2, 2, false), colours.highlight);
  EXPECT_EQ(colour_of(2, 2, true), colours.highlight);
  EXPECT_EQ(colour_of(1, 2, false), colours.normal);
  EXPECT_EQ(colours.highlight.background, colour::light_green);
  screenshot(window(), "colours");
}

// The menu offers the account sheet first on the account and contra account cells and begins with
// another item on the text cell. The sheet is then asked for from four cells, two of which name an
// account.
TEST_F(Daybook_panel_test, VisKontoAsksForTheAccountSheetOfAnAccountCell)
{
  book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "b"), row("21", "2024-04-02", "F7", "", "", "500,00", "b")});
  make();
  auto const labels = [&](long r, long c) {
    table().cursor_to(r, c);
    std::vector<std::string> items;
    auto const menu = table().build_context_menu({r, c}, table().get_selected_area());
    // An item without a label becomes an empty string, since a std::string must not be built from
    // a null pointer.
    for (auto const& item : menu.get_items()) items.push_back(item.label ? item.label : "");
    return items;
  };
  EXPECT_EQ(labels(0, 3).front(), "Vis &Konto");
  EXPECT_EQ(labels(0, 7).front(), "Vis &Konto");
  EXPECT_EQ(labels(0, 2).front(), "Indsæt linje");

  for (auto const& [r, c] : {std::pair{0L, 3L}, {0L, 7L}, {1L, 3L}, {0L, 2L}}) {
    table().cursor_to(r, c);
    table().show_account();
  }
  pump();
  // The invoice and the text cell name no account.
  EXPECT_EQ(requested, (std::vector<std::string>{"konto 1300", "konto 5820"}));
}

// Rows cleared at the end go, all but the first; what they held no longer
// counts in the balance line.
TEST_F(Daybook_panel_test, ClearedRowsAtTheEndGoAndStopCounting)
{
  book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "b"), row("21", "2024-04-02", "1300", "", "50,00", "", ""),
                       row("22", "2024-04-02", "1300", "", "25,00", "", "")});
  make();
  // Row 0 balances through its bank account; rows 1 and 2 have no contra account and leave 50,00 +
  // 25,00 = 75,00 open.
  EXPECT_TRUE(balance_line().starts_with("Kladden er ikke i balance; ubalancen er D 75,00\n")) << balance_line();
  // The selection runs over rows 1 to 3 and all eight columns, so the rows below the first are
  // cleared whole.
  table().set_selection(1, 0, 3, 7);
  press_key(window(), FL_Delete);
  EXPECT_EQ(table().rows(), 1);
  EXPECT_TRUE(balance_line().starts_with("Kladden er i balance\n")) << balance_line();
  // What remains is 1.000,00 from the journal and 100,00 from row 0. Once that row is cleared as
  // well, the journal's 1.000,00 stands alone.
  EXPECT_NE(balance_line().find("\n1300, Husleje: D 1.100,00\n"), std::string::npos) << balance_line();

  table().set_selection(0, 0, 0, 7);
  press_key(window(), FL_Delete);
  EXPECT_EQ(table().rows(), 1) << "the first row stays";
  EXPECT_NE(balance_line().find("\n1300, Husleje: D 1.000,00\n"), std::string::npos) << balance_line();
}

TEST_F(Daybook_panel_test, F4OpensTheVoucherFilesAndTheGridKeepsTheKeys)
{
  make();
  bool opened = false;
  // The handler is registered before the key is pressed, and it hides the dialogue itself so that
  // the test can go on. The flag proves that the dialogue was shown at all.
  when_shown("Ravnbok - Ravn ApS 2024 - Bilagsfiler hørende til kassekladden", [&](Fl_Window& dialogue) {
    opened = true;
    dialogue.hide();
  });
  press_key(window(), FL_F + 4);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(table().contains(Fl::focus()));
}

// With the check box ticked, a new row proposes the bank or cash account of
// the row above; the view remembers the box for its next showing.
TEST_F(Daybook_panel_test, TheCheckBoxProposesTheBankOfTheRowAbove)
{
  book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "5800", "Husleje")});
  make();
  click(*panel->suggestion_check_box());
  EXPECT_TRUE(context.suggest_contra_account);
  // The click was on the check box, outside the grid, so the focus is moved back before the arrow
  // key is sent.
  table().take_focus();
  table().cursor_to(0, 0);
  press_key(window(), FL_Down);
  EXPECT_EQ(cell_text(1, 0), "21");
  EXPECT_EQ(cell_text(1, 7), "5800");
}

// An arrow key leaves a cell being typed into as Tab does: the typing counts
// at once. Up and Down once left the edit open, and the balance line called
// a balanced row unbalanced until Tab, Enter or a click.
TEST_F(Daybook_panel_test, UpAndDownCommitTheCellBeingTyped)
{
  // The typed text and the text expected in the cell differ where leaving the cell completes the
  // entry, as when b becomes 5820 and 50 becomes 50,00.
  struct Case {
    char const* what;
    long column;
    char const* typed;
    int key;
    char const* stored;
  };
  Case const cases[] = {
      {"Up in the account cell", 3, "1300", FL_Up, "1300"},
      {"Down in the account cell", 3, "1300", FL_Down, "1300"},
      {"Up in the bank cell", 7, "b", FL_Up, "5820"},
      {"Down in the amount cell", 5, "50", FL_Down, "50,00"},
  };
  make();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Row 1 lacks what is typed into its cell.
    auto middle = row("21", "2024-04-02", "1300", "", "50,00", "", "b", "Husleje");
    cell(middle, static_cast<Daybook_column>(c.column)).clear();
    table().populate_table({row("20", "2024-04-02", "1300", "", "100,00", "", "b", "Husleje"), middle,
                            row("22", "2024-04-02", "1300", "", "25,00", "", "b", "Husleje")});
    table().cursor_to(1, c.column);
    // Sends one byte at a time and no Tab, so the cell is still open afterwards. The typed texts
    // must therefore be plain ASCII, as a letter like ø takes two bytes in UTF-8.
    for (char const* p = c.typed; *p; ++p) press_key(window(), *p, 0, std::string(1, *p));
    ASSERT_TRUE(table().editing());
    press_key(window(), c.key);
    EXPECT_FALSE(table().editing());
    EXPECT_EQ(cell_text(1, c.column), c.stored);
    EXPECT_TRUE(balance_line().starts_with("Kladden er i balance\n")) << balance_line();
  }
}

// Once the display is lost the daybook stores what its save would, the
// text still being typed into a cell included (an account with its VAT
// code), and changes nothing on the screen: the cell stays open. Nothing
// typed, nothing is stored.
TEST_F(Daybook_panel_test, SavingWithoutADisplayStoresWhatTheSaveStores)
{
  struct Case {
    char const* what;
    long column;
    char const* typed;
  };
  Case const cases[] = {
      {"an account with its VAT code", 3, "1200"},
      {"a bank by its letter", 7, "b"},
      {"an amount", 5, "50"},
      {"a text", 2, "Husleje maj"},
  };
  make();
  auto const uuid = [&] { return book.get_metadata().get_current_uuid(); };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto middle = row("21", "2024-04-02", "1300", "", "50,00", "", "b", "Husleje");
    cell(middle, static_cast<Daybook_column>(c.column)).clear();
    book.update_daybook({row("20", "2024-04-02", "1300", "", "100,00", "", "b", "Husleje"), middle});
    table().populate_table(book.cget_daybook());
    // Taken after the book has been updated, so a later change of the uuid comes from the panel's
    // own saving.
    auto const before = uuid();
    panel->save_without_display();
    EXPECT_EQ(uuid(), before) << "nothing typed, nothing stored";

    table().cursor_to(1, c.column);
    for (char const* p = c.typed; *p; ++p) press_key(window(), *p, 0, std::string(1, *p));
    ASSERT_TRUE(table().editing());
    panel->save_without_display();
    EXPECT_TRUE(table().editing()) << "the cell stays open";
    // A copy, not a reference: the ordinary save below may replace the book's rows, and the two
    // results are to be compared.
    auto const without_display = book.cget_daybook();
    EXPECT_NE(uuid(), before);
    // The VAT code was not typed; it follows from account 1200 and must be stored although the
    // account cell has not been left.
    if (c.column == 3) {
      EXPECT_EQ(cell(without_display[1], Daybook_column::vat_code), u8"I");
    }
    // The ordinary save of the same open cell is the yardstick: it must leave the book with the
    // same rows as the save without a display.
    panel->save();
    EXPECT_EQ(without_display, book.cget_daybook());
  }
}
