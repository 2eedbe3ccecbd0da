/*
 * Drives the vouchers panel in a window over a posted book on disk: showing, opening, renaming and
 * exporting voucher files. The fixture swaps the file launcher for one that records paths, and
 * keeps one context through which a later panel takes up the row an earlier one left. Handlers for
 * dialogues and boxes are registered with when_shown before the key press or call that opens them,
 * and the results are checked straight after it.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/registers/vouchers_panel.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <FL/Fl.H>

#include "quorix/platform.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/registers/vouchers_table.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/short_text_dialogue.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/registers/register_test_book.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// Static, because the launcher is a plain function with no access to the fixture; the list
// therefore outlives a test and is cleared by the fixture's constructor.
std::vector<fs::path>& opened()
{
  static std::vector<fs::path> paths;
  return paths;
}

void remember_opened(fs::path const& path, opener_failure const&) { opened().push_back(path); }

class Vouchers_panel_test : public register_test::Register_test {
protected:
  // The swap and the saving of the old launcher are one step, and the destructor puts the old one
  // back for the tests that follow.
  Vouchers_panel_test() : previous_launcher(set_file_launcher(remember_opened)) { opened().clear(); }
  ~Vouchers_panel_test() override { set_file_launcher(previous_launcher); }

  Vouchers_panel& make(Transaction_or_invoice_number number = {})
  {
    auto& window = make_window<quorix::Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                               std::min(look_and_feel.panel_height, Fl::h()), u8"Registre");
    // Created while the window is FLTK's current group, so the window takes it as a child and
    // deletes it; end() then closes the group.
    auto* const panel = new Vouchers_panel(book, context, number);
    window.end();
    show(window);
    return *panel;
  }

  static std::string name_at_cursor(Vouchers_panel const& panel)
  {
    return u8string_to_string(panel.get_table()->get_record_at_cursor().filename);
  }

  // Builds the menu for the current selection without showing it, so the labels can be compared
  // directly.
  static std::vector<std::string> menu(Vouchers_table& table)
  {
    std::vector<std::string> labels;
    auto const items = table.build_context_menu({}, table.get_selected_area()).get_items();
    for (auto const& item : items) labels.push_back(item.label);
    return labels;
  }

  fs::path folder() const { return book.cget_owner().get_book_folder(); }

  file_launcher previous_launcher;
  // Declared before the book, so it is in place first and goes away last; copies of opened files
  // are expected beneath it.
  Process_tempdir tempdir{u8"ravnbok-bilagstest-"};
  Book book = posted_book();
  // Shared by the panels a test makes, which is how a second panel knows the row the first one
  // left.
  Vouchers_panel_context context;
};

}  // namespace

TEST_F(Vouchers_panel_test, AVoucherAskedForIsShownAtOnceFromACopy)
{
  auto& panel = make(Transaction_or_invoice_number("3"));
  auto& table = *panel.get_table();
  ASSERT_EQ(table.rows(), 3);
  EXPECT_EQ(table.get_canonical(1, Vouchers_table::filename_column, true), u8"bilag 0003-1 faktura.pdf");
  // Row 0 holds voucher 1's file, so row 1 is the first of voucher 3's two.
  EXPECT_EQ(table.get_cursor_position().row, 1);
  EXPECT_EQ(table.get_print_headings(), (std::vector<std::u8string>{u8"Oversigt over bilagsfiler", u8"Ravn ApS 2024"}));
  screenshot(*panel.window(), "voucher-3");

  // F4 before any move: the file the cursor is on, not the row the view
  // remembered from before.
  press_key(*panel.window(), FL_F + 4);
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].filename(), fs::path(u8"bilag 0003-1 faktura.pdf"));
  EXPECT_EQ(test_support::read_file(opened()[0]), "%PDF-1.4\n% faktura.pdf\n");
  // What is opened is a copy, one folder below the process's temporary folder, so changes made in
  // the opening program do not reach the book's own file.
  EXPECT_NE(opened()[0].parent_path(), folder() / "bilag");
  EXPECT_EQ(opened()[0].parent_path().parent_path(), Process_tempdir::get());

  // The first move drops the request: the menu opens the view where it was.
  table.take_focus();
  press_key(*panel.window(), FL_Down);
  // The Down key moves from row 1 to row 2 and clears the requested number; a panel made without a
  // number then starts at row 2.
  EXPECT_FALSE(context.table.transaction_number.is_valid());
  EXPECT_EQ(context.table.row, 2);
  auto& again = make();
  EXPECT_EQ(name_at_cursor(again), "bilag 0003-2 følgeseddel.pdf");
}

TEST_F(Vouchers_panel_test, AVoucherWithoutFilesLeavesTheCursorOnTheFirstRow)
{
  // Voucher 2 has no files, and a request for it must not fall back on this remembered row.
  context.table.row = 2;
  auto& panel = make(Transaction_or_invoice_number("2"));
  EXPECT_EQ(panel.get_table()->get_cursor_position().row, 0);
  // Made without a number, the panel lists all three files.
  auto& empty = make();
  EXPECT_EQ(empty.get_table()->rows(), 3);
}

TEST_F(Vouchers_panel_test, TheMenuOffersOneFileOrTheSelectedFiles)
{
  auto& panel = make();
  auto& table = *panel.get_table();
  EXPECT_EQ(menu(table), (std::vector<std::string>{"&Vis fil", "O&mdøb fil", "&Eksportér fil", "Vælg alt", "Kopiér"}));
  // Covers rows 0 to 2, so the rename item goes and the export item speaks of the selected files.
  table.set_selection(0, 0, 2, 1);
  EXPECT_EQ(menu(table), (std::vector<std::string>{"&Vis fil", "&Eksportér valgte filer", "Vælg alt", "Kopiér"}));
  EXPECT_EQ(table.get_selected().size(), 3u);
}

TEST_F(Vouchers_panel_test, ARenamedFileKeepsItsNumberAndFingerprint)
{
  auto& panel = make(Transaction_or_invoice_number("3"));
  // Read before the rename, to be looked for beside the new name in the list afterwards.
  auto const fingerprint = panel.get_table()->get_record_at_cursor().check;
  when_shown("Omdøb bilag", [](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Short_text_dialogue&>(window);
    // The field offers only the free part of "bilag 0003-1 faktura.pdf"; the number and the ending
    // stay out of reach and are put back around the typed text.
    EXPECT_EQ(dialogue.get_field()->get_value(), u8"faktura");
    type(*dialogue.get_field(), u8"Husleje marts");
    press_return(window);
  });
  panel.rename_file();
  EXPECT_EQ(name_at_cursor(panel), "bilag 0003-1 Husleje marts.pdf");
  EXPECT_TRUE(fs::exists(folder() / u8"bilag/bilag 0003-1 Husleje marts.pdf"sv));
  EXPECT_FALSE(fs::exists(folder() / "bilag/bilag 0003-1 faktura.pdf"));
  auto const list = test_support::read_file(folder() / "bilag.csv");
  EXPECT_NE(list.find("bilag 0003-1 Husleje marts.pdf\";\"" + fingerprint + "\""), std::string::npos) << list;
  // The list is itself protected by a fingerprint, so rewriting it must leave one that matches.
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(folder() / "bilag.csv", false));

  // A name with a character a file name must not have is refused; Fortryd
  // changes nothing either.
  std::string problem;
  when_shown("Omdøb bilag", [this, &problem](Fl_Window& window) {
    type(*dynamic_cast<Short_text_dialogue&>(window).get_field(), u8"../kontoplan");
    // Registered before Return is pressed, since it is Return that brings up the box.
    answer_box("Problematisk filnavn", &problem);
    press_return(window);
  });
  panel.rename_file();
  EXPECT_EQ(problem, "\"../kontoplan\"\ner ikke et anvendeligt filnavn\n"
                     "kun disse specialtegn samt mellemrum kan anvendes:\n!#$%&'()+,-.;=@[]_`{}");
  when_shown("Omdøb bilag", [](Fl_Window& window) {
    type(*dynamic_cast<Short_text_dialogue&>(window).get_field(), u8"Andet navn");
    press_escape(window);
  });
  panel.rename_file();
  // Compared with the text saved after the first rename: neither the refused name nor the escape
  // has touched the list.
  EXPECT_EQ(test_support::read_file(folder() / "bilag.csv"), list);
  EXPECT_EQ(name_at_cursor(panel), "bilag 0003-1 Husleje marts.pdf");
}

TEST_F(Vouchers_panel_test, TheExportAsksForAFolderAndRemembersIt)
{
  auto& panel = make(Transaction_or_invoice_number("3"));
  auto const target = files / "ud";
  fs::create_directory(target);
  // Takes the name of voucher 1's file, with a content that shows whether it was overwritten; it
  // matters only for the export of all files below.
  test_support::write_file(target / "bilag 0001-1 kvittering.pdf", "brugerens egen");

  // A cancelled chooser copies nothing and remembers nothing.
  when_shown(as_charptr(Vouchers_panel::folder_prompt), [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
  press_key(*panel.window(), FL_F + 5);
  EXPECT_EQ(book.get_user_files().get_latest_voucher_save_directory(), fs::path());

  // F5 with the cursor on one cell: that row's file only.
  when_shown(as_charptr(Vouchers_panel::folder_prompt),
             [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, target); });
  press_key(*panel.window(), FL_F + 5);
  // Voucher 3 has two files, and only the one under the cursor is copied.
  EXPECT_TRUE(fs::exists(target / "bilag 0003-1 faktura.pdf"));
  EXPECT_FALSE(fs::exists(target / u8"bilag 0003-2 følgeseddel.pdf"sv));
  EXPECT_EQ(book.get_user_files().get_latest_voucher_save_directory(), target);
  // Otherwise the export of all files would meet two names already taken and ask a second time.
  fs::remove(target / "bilag 0003-1 faktura.pdf");

  // All files: the one there already is asked about and skipped.
  std::string question;
  when_shown(as_charptr(Vouchers_panel::folder_prompt), [&](Fl_Window& chooser) {
    // Set up inside the chooser's handler, before the folder is chosen, because the choice is what
    // starts the copying and so the question.
    when_shown("Ravnbok", [&](Fl_Window& box) {
      question = shown_text(box);
      // The second button skips the file.
      click(*dynamic_cast<Choice_dialogue&>(box).second_button());
    });
    test_support::choose_in_chooser(chooser, target);
  });
  press_key(*panel.window(), FL_F + 6);
  EXPECT_EQ(question, "Filen \"" + (target / "bilag 0001-1 kvittering.pdf").string() + "\" findes allerede");
  EXPECT_EQ(test_support::read_file(target / "bilag 0001-1 kvittering.pdf"), "brugerens egen");
  // This file comes after the skipped one, so the export went on.
  EXPECT_TRUE(fs::exists(target / u8"bilag 0003-2 følgeseddel.pdf"sv));
}

// The export's start folder on a share that has stopped answering held the
// window for good, and so did the folder chosen, as it was remembered. The
// start folder is asked behind "Venter på folderen" now, at "Afbryd" the
// chooser starts in the home folder, and the folder chosen is remembered
// without a look.
TEST_F(Vouchers_panel_test, TheExportsFolderOnAShareThatStoppedAnsweringIsAskedBehindABox)
{
  auto& panel = make(Transaction_or_invoice_number("3"));
  auto const shared = files / "deling";
  auto const target = files / "ud";
  fs::create_directory(shared);
  fs::create_directory(target);
  // Stored before the share is made to hang, so that only the export itself meets the silent
  // folder.
  book.get_user_files().set_latest_voucher_save_directory(shared);
  test_support::Start_folders_asked_behind_a_box const asked;
  test_support::Hung_share share;
  std::string opened_in;
  // Answers the waiting box with "Afbryd", notes the folder the chooser then opens in, and chooses
  // target there.
  test_support::after_afbryd_at_the_box(as_charptr(Vouchers_panel::folder_prompt), opened_in, target);
  press_key(*panel.window(), FL_F + 5);
  EXPECT_EQ(opened_in, std::string(std::getenv("HOME")) + "/");
  EXPECT_TRUE(fs::exists(target / "bilag 0003-1 faktura.pdf"));
  // Reads the stored value by its key.
  EXPECT_EQ(book.get_user_files().stored_dir(Ravnbok_user_files::latest_voucher_save_key), target);
  // The single look is the one for the start folder; remembering the chosen folder adds none.
  EXPECT_EQ(share.looks(), 1);
}

// Takes screenshots of the panel and the rename dialogue at text scale 1.4, then of the dialogue
// at 1.0 for comparison. Escape closes the dialogue each time, so no file is renamed.
TEST_F(Vouchers_panel_test, TheViewAndItsDialogueAtTheLargestText)
{
  test_support::use_program_look_and_feel(1.4);
  auto& panel = make(Transaction_or_invoice_number("3"));
  screenshot(*panel.window(), "very-large");
  when_shown("Omdøb bilag", [](Fl_Window& window) {
    screenshot(window, "rename");
    press_escape(window);
  });
  panel.rename_file();
  // Set before the dialogue is opened again, so that the second one is built at normal size.
  test_support::use_program_look_and_feel(1.0);
  when_shown("Omdøb bilag", [](Fl_Window& window) {
    screenshot(window, "rename-normal");
    press_escape(window);
  });
  panel.rename_file();
}
