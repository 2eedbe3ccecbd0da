// The posted daybook entries, the used voucher numbers and the VAT codes:
// the three views that show one list of the book.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_panel.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_table.hpp"
#include "ravnbok_gui/registers/transaction_numbers_panel.hpp"
#include "ravnbok_gui/registers/transaction_numbers_table.hpp"
#include "ravnbok_gui/registers/vat_codes_model.hpp"
#include "ravnbok_gui/registers/vat_codes_panel.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/registers/register_test_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

// Fixture for the three views. It opens a view in a window, reads back what a table, a text
// display or a printed PDF shows, and records the journal requests instead of opening a journal.
class Register_views : public register_test::Register_test {
protected:
  // A window of the main window's view area, cut to the screen as the main
  // window is; the view is made in it.
  template <typename View, typename... Args>
  View& make(Args&&... args)
  {
    auto& window = make_window<quorix::Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                               std::min(look_and_feel.panel_height, Fl::h()), u8"Registre");
    // Made while the window is the open FLTK group, so the view becomes its child and is deleted
    // with it. The reference returned is good only as long as the window is.
    auto* const view = new View(std::forward<Args>(args)...);
    window.end();
    show(window);
    return *view;
  }

  static std::vector<std::string> row(Expanding_input_table const& table, long r)
  {
    std::vector<std::string> cells;
    for (long c = 0; c < table.cols(); ++c) cells.push_back(u8string_to_string(table.get_canonical(r, c, true)));
    return cells;
  }

  static std::string pdf_text(std::filesystem::path const& file)
  {
    // The layout option keeps the columns side by side as on the page, and the final dash sends
    // the text to standard output, where run_command collects it.
    return test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
  }

  static std::string shown(Fl_Text_Display const& display)
  {
    // Fl_Text_Buffer::text() returns a copy allocated with malloc, which the caller must release
    // with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> const text(display.buffer()->text(), &std::free);
    return text.get();
  }

  std::vector<std::string> journal_requests;
  std::function<void(Transaction_or_invoice_number)> show_journal = [this](Transaction_or_invoice_number n) {
    journal_requests.push_back(n.to_string());
  };
};

}  // namespace

TEST_F(Register_views, PostedDaybookLinesAreShownAsTypedAndOpenTheJournalOnTheirVoucher)
{
  auto const book = posted_book();
  // Declared outside the block because two views use it in turn: the first leaves its row here and
  // the second starts from it.
  Journaled_daybook_entries_panel_context context;
  {
    auto& panel = make<Journaled_daybook_entries_panel>(show_journal, book, context);
    auto& table = *panel.get_table();
    ASSERT_EQ(table.rows(), 4);
    // The lines given to the posting hold no stamp, so the expected one is read from the book.
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"3", "2024-02-01", "Salg", "1000", "", "", "1.200,00", "5820",
                                                       u8string_to_string(book.cget_journaled_daybook_entries()[2].posted)}));
    EXPECT_EQ(table.get_print_headings(), std::vector<std::u8string>{u8"Ravnbok - Ravn ApS 2024 - Bogførte kladdeposter"});
    screenshot(*panel.window(), "posted-lines");

    table.take_focus();
    table.cursor_to(1, 0);
    // From row 1 the key moves to row 2, which holds voucher 3. The journal must therefore be
    // asked for "3" further down.
    press_key(*panel.window(), FL_Down);
    EXPECT_EQ(context.row, 2);
    auto const items = table.build_context_menu({}, table.get_selected_area()).get_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_STREQ(items[0].label, "&Vis samhørende posteringer");
    // Calls the item the way FLTK does when it is chosen, with the widget and the item's own data.
    // Pumping afterwards lets a request that was put off arrive.
    items[0].callback(&table, items[0].user_data);
    pump();
    EXPECT_EQ(journal_requests, std::vector<std::string>{"3"});
  }
  // A row past the end of the list puts the cursor on the last row.
  context.row = 40;
  auto& panel = make<Journaled_daybook_entries_panel>(show_journal, book, context);
  EXPECT_EQ(panel.get_table()->get_cursor_position().row, 3);
  // The corrected row is written back, so the context doesn't keep 40: four rows end at index 3.
  EXPECT_EQ(context.row, 3);
}

// The text and the posting stamp took equal halves of what the numbers and
// amounts leave: a long text was cut beside a stamp with room to spare. The
// stamp now keeps what it needs, the text has the rest, at either zoom.
TEST_F(Register_views, PostedLinesShareTheirWidthBetweenTextAndStampByNeed)
{
  // The lines are dated 2024 and would be late when the test runs in a later year.
  temporary.allow_late_entries = true;
  auto book = create();
  auto lines = register_test::posted_lines();
  // The size counts UTF-8 bytes, and ø takes two. The text starts at 67 bytes and gains 28 a turn,
  // so it stops at 207 after five turns, far more than the column can show.
  std::u8string text = u8"Husleje for kontor, lager og mødelokale i kvartalet april til juni";
  while (text.size() < 200) text += u8" med varme, el og rengøring";
  lines[1].text = text;
  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  book.commit_daybook_and_vouchers(lines, posted, moved);
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    test_support::use_program_look_and_feel(zoom);
    Journaled_daybook_entries_panel_context context;
    auto& panel = make<Journaled_daybook_entries_panel>(show_journal, book, context);
    auto& table = *panel.get_table();
    ASSERT_EQ(table.rows(), 4);
    expect_columns_shared_by_need(table);
    // The text cut, the stamp whole or cut as narrow as the text.
    EXPECT_LT(table.col_width(2), column_need(table, 2));
    // Column 2 is the text and column 8 the stamp. The added 1 forgives a stamp column one pixel
    // short of its need.
    EXPECT_TRUE(table.col_width(8) + 1 >= column_need(table, 8) || table.col_width(8) == table.col_width(2));
    screenshot(*panel.window(), zoom > 1 ? "posted-lines-shared-large" : "posted-lines-shared");
  }
}

TEST_F(Register_views, ABookNeverPostedShowsNoLinesAndOpensNoJournal)
{
  auto const book = create();
  // Starts on a remembered row 5 although the list is empty, so the view has to cope with a row
  // that doesn't exist.
  Journaled_daybook_entries_panel_context context{5};
  auto& panel = make<Journaled_daybook_entries_panel>(show_journal, book, context);
  EXPECT_EQ(panel.get_table()->rows(), 0);
  panel.show_journal_handler();
  // Gives a delayed request the chance to arrive; without it the list could be empty just because
  // nothing had run yet.
  pump();
  EXPECT_TRUE(journal_requests.empty());
}

TEST_F(Register_views, UsedNumbersAreShownInRunsAndPrintedUnderTheirHeadings)
{
  auto const book = posted_book(true);
  auto& panel = make<Transaction_numbers_panel>(book);
  auto& table = *panel.get_table();
  ASSERT_EQ(table.rows(), 3);
  // Vouchers 1, 2 and 3 form one run. The gap at 4 ends it, so 5 stands as a run of its own with
  // the same number at both ends. The invoice F2 is listed apart from the vouchers.
  EXPECT_EQ(row(table, 0), (std::vector<std::string>{"1", "3", ""}));
  EXPECT_EQ(row(table, 1), (std::vector<std::string>{"5", "5", ""}));
  EXPECT_EQ(row(table, 2), (std::vector<std::string>{"F2", "F2", ""}));
  screenshot(*panel.window(), "runs");

  test_support::Temp_dir dir;
  {
    // The block ends the printer's life before the PDF is read, so that the file is complete by
    // then.
    auto printer = Text_printer::get_pdf_text_printer(dir / "numre.pdf", 80, Text_printer::portrait);
    table.print(*printer, u8"");
  }
  auto const text = pdf_text(dir / "numre.pdf");
  for (auto const* expected : {"Oversigt over anvendte bilagsnumre", "Ravn ApS 2024", "fra", "til", "nummer", "F2"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// Adds a copy of the installation, which a test can change without touching the shipped files. The
// folder is declared first because the copy is made from its path during initialisation.
class Vat_codes_view : public Register_views {
protected:
  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
};

TEST_F(Vat_codes_view, TheCodesAreShownOneRuleALineAndPrintedUnderTheBooksName)
{
  auto book = create();
  auto& panel = make<Vat_codes_panel>(book, installation);
  EXPECT_EQ(shown(*panel.get_display()),
            "Momskoder for regnskabet Ravn ApS 2024\n\nS(Salgsmoms): 25%, gyldig fra 2020-01-01, momskonto \"6000\"\n");
  screenshot(*panel.window(), "codes");

  test_support::Temp_dir dir;
  {
    auto printer = Text_printer::get_pdf_text_printer(dir / "moms.pdf", 132, Text_printer::portrait);
    panel.print(*printer);
  }
  auto const text = pdf_text(dir / "moms.pdf");
  for (auto const* expected : {"Ravn ApS 2024", "Momskoder", "S(Salgsmoms): 25%, gyldig fra 2020-01-01, momskonto \"6000\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // On screen one heading joins the title and the book's name. On paper the two are printed apart,
  // so the joined form must not turn up.
  EXPECT_EQ(text.find("Momskoder for regnskabet"), std::string::npos);
}

TEST_F(Vat_codes_view, ReplacingTheCodesIsAskedFirstAndTheSafeAnswerKeepsThem)
{
  auto book = create();
  auto& panel = make<Vat_codes_panel>(book, installation);
  // The bytes of the file before any update; both later checks of whether the codes were replaced
  // compare with them.
  auto const codes = test_support::read_file(book.cget_owner().get_book_folder() / "momskoder.csv");
  // Makes a handler that stores the text of the box and then answers it: 1 and 2 click that
  // button, 0 presses Escape. The string is written through a pointer, so it must live until the
  // box has been shown.
  auto const box = [](int button, std::string* text) {
    return [button, text](Fl_Window& window) {
      *text = shown_text(window);
      auto& dialogue = dynamic_cast<Choice_dialogue&>(window);
      if (button == 1) click(*dialogue.first_button());
      if (button == 2) click(*dialogue.second_button());
      if (button == 0) press_escape(window);
    };
  };

  // The safe answer comes first and answers Enter; Escape closes the box.
  for (int button : {1, 0}) {
    std::string question;
    when_shown("Ravnbok", box(button, &question));
    click(*panel.get_update_button());
    EXPECT_EQ(question, "Regnskabets momskoder erstattes af momskoderne fra Ravnbok installationen.\n"
                        "Vil du opdatere regnskabets momskoder?");
    EXPECT_EQ(test_support::read_file(book.cget_owner().get_book_folder() / "momskoder.csv"), codes);
  }
  std::string question, told;
  when_shown("Ravnbok", [&](Fl_Window& window) {
    question = shown_text(window);
    EXPECT_EQ(label_of(dynamic_cast<Choice_dialogue&>(window).first_button()), "Nej, fortryd (Esc)");
    click(*dynamic_cast<Choice_dialogue&>(window).second_button());
    // The notice has the same title as the question. Its handler is set up only after the question
    // is answered, or it could be given the question instead.
    when_shown("Ravnbok", box(1, &told));
  });
  click(*panel.get_update_button());
  EXPECT_EQ(told, "Momskoder er opdateret med momskoder fra Ravnbok installationsfiler");
  auto const folder = book.cget_owner().get_book_folder();
  // Both sides are written out under the book's name, so only a difference in the codes can make
  // them unequal.
  auto const installed = vat_codes_text(book.get_book_name(), Vat_codes(installation.default_vat_codes_path()));
  EXPECT_EQ(vat_codes_text(book.get_book_name(), book.cget_vat_codes()), installed);
  // The book starts with other codes than the installation has, so an update that did nothing
  // would be caught here.
  EXPECT_NE(test_support::read_file(folder / "momskoder.csv"), codes);
  // The codes file is protected by a fingerprint, and replacing it must leave one that matches the
  // new content.
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(folder / "momskoder.csv", false));
  EXPECT_EQ(shown(*panel.get_display()), u8string_to_string(installed));
}

TEST_F(Vat_codes_view, AMissingInstallationFileIsShownAndTheCodesStay)
{
  auto book = create();
  auto& panel = make<Vat_codes_panel>(book, installation);
  // Removed after the view is made, so the file is found missing only when the update is
  // confirmed.
  std::filesystem::remove(installation.default_vat_codes_path());
  auto const before = vat_codes_text(book.get_book_name(), book.cget_vat_codes());
  std::string error;
  when_shown("Ravnbok", [&](Fl_Window& window) {
    click(*dynamic_cast<Choice_dialogue&>(window).second_button());
    answer_box("Fejl under opdatering af momskoder", &error);
  });
  click(*panel.get_update_button());
  // The message has to say something, but its wording is left open.
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(vat_codes_text(book.get_book_name(), book.cget_vat_codes()), before);
}

TEST_F(Register_views, TheViewsAtTheLargestText)
{
  // Set before the windows are made, since make() sizes them from the look and feel.
  test_support::use_program_look_and_feel(1.4);
  test_support::Temp_dir program;
  auto const installation = copied_installation(program.path());
  auto book = posted_book(true);
  Journaled_daybook_entries_panel_context context;
  screenshot(*make<Journaled_daybook_entries_panel>(show_journal, book, context).window(), "posted-lines");
  screenshot(*make<Transaction_numbers_panel>(book).window(), "runs");
  auto& vat = make<Vat_codes_panel>(book, installation);
  screenshot(*vat.window(), "codes");
  auto const* button = vat.get_update_button();
  // The button's right edge must stay inside the view, where the larger text could push it out.
  EXPECT_LE(button->x() + button->w(), vat.x() + vat.w());
  // Puts the normal size back, as the setting outlives the test.
  test_support::use_program_look_and_feel(1.0);
}
