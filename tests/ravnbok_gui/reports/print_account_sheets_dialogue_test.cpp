/*
 * Prints account sheets through the real dialogues and reads the text back from the PDF. The
 * fixture's print() registers answers for the three windows in turn (the sheet dialogue, the print
 * dialogue and the file chooser) and then runs the dialogue, returning the lines of each page. The
 * tests vary only how the first window is filled in, and then check which accounts got a page and
 * what its last line says. The two tests of refusal and cancelling run the dialogue themselves, as
 * they must stop before the later windows.
 */
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/sheet_test_chart.hpp"
#include "tests/ravnbok_gui/reports/report_view_test.hpp"
#include "tests/support/pdf_text.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using report_test::posting;
using shell_test::shown_text;
using shell_test::type;

namespace {

using Account = Account_number;

// Four accounts with postings among others without; Kasse's only entry
// lies before July, the debtor account has invoice F12.
Book const& book()
{
  // Balances at the end of the year: 1010 has -1000 - 125 + 200 = -925, debtor account 5600 has
  // 125 from F12, 5810 has 50, and 5820 has 1000 - 50 - 200 = 750.
  static Book const b = report_test::book_of(
      report_test::sheet_chart(),
      {
          posting("1", "2024-01-10", "1010", "-1.000,00", "Salg januar"),
          posting("1", "2024-01-10", "5820", "1.000,00", "Salg januar"),
          posting("2", "2024-02-10", "5810", "50,00", "Hævet"), posting("2", "2024-02-10", "5820", "-50,00", "Hævet"),
          posting("F12", "2024-06-01", "F12", "125,00", "Faktura 12"),
          posting("F12", "2024-06-01", "1010", "-125,00", "Faktura 12"),
          posting("3", "2024-09-01", "5820", "-200,00", "Husleje"), posting("3", "2024-09-01", "1010", "200,00"),
      },
      {true, Account(5600), Invoice_number(13)});
  return b;
}

constexpr char const* title = "Ravnbok - Ravn ApS 2024 - Udskriv kontokort fra-til";

class Print_account_sheets_test : public report_view_test::Report_view_test {
protected:
  // Runs the dialogue: the step fills it in, the print dialogue is answered
  // with a PDF file, and the PDF's pages come back.
  std::vector<std::vector<std::string>> print(std::function<void(Print_account_sheets_dialogue&)> const& fill)
  {
    when_shown(title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Print_account_sheets_dialogue&>(window);
      fill(dialogue);
      press_return(window);
    });
    when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_return(window); });
    when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
    run_dialogue<Print_account_sheets_dialogue>(book(), string_to_u8string(title));
    return std::filesystem::exists(file) ? test_support::pdf_pages(file) : std::vector<std::vector<std::string>>{};
  }

  // Searches one line at a time, so a text that is broken over two lines in the PDF is not found.
  static bool holds(std::vector<std::string> const& page, std::string const& text)
  {
    for (auto const& line : page)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Must be declared ahead of file, whose initialiser uses it; members are initialised in the
  // order of declaration.
  test_support::Temp_dir folder;
  std::filesystem::path file = folder / "kontokort.pdf";
};

}  // namespace

TEST_F(Print_account_sheets_test, EveryAccountWithPostingsGetsASheetOfItsOwnInNumberOrder)
{
  auto const pages = print([](Print_account_sheets_dialogue& dialogue) {
    // The values proposed before anything is typed: the account range 1005 to 6100, the whole
    // year, and unsigned amounts.
    EXPECT_EQ(dialogue.from_account_input()->get_value(), u8"1005");
    EXPECT_EQ(dialogue.to_account_input()->get_value(), u8"6100");
    EXPECT_EQ(dialogue.from_date_input()->get_value(), u8"2024-01-01");
    EXPECT_EQ(dialogue.to_date_input()->get_value(), u8"2024-12-31");
    EXPECT_FALSE(dialogue.signed_check()->value());
    screenshot(dialogue, "dialogue");
  });
  // An assertion that ends the test, as the pages are indexed below. Accounts in the range without
  // postings must not add a page.
  ASSERT_EQ(pages.size(), 4u);
  // In the order of the pages. The balances below have no sign, as the signed check is off: 1010
  // stands at -925,00 and is expected as 925,00 on its sheet.
  std::string const headings[] = {"Konto 1010: Salg", "Konto 5600: Debitorer", "Konto 5810: Kasse", "Konto 5820: Bank"};
  // Each sheet on a page of its own, numbered within the sheet, ending on
  // the account's balance in the debit or credit column.
  std::string const last_balances[] = {"925,00", "125,00", "50,00", "750,00"};
  for (std::size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE(headings[n]);
    EXPECT_TRUE(holds(pages[n], headings[n]));
    EXPECT_TRUE(holds(pages[n], "Side 1 af 1"));
    EXPECT_TRUE(holds(pages[n], "2024-01-01 til 2024-12-31 Ravn ApS 2024"));
    // Looks in the last line of the page, so the balance has to be the closing one and not a
    // figure further up.
    EXPECT_NE(pages[n].back().rfind(last_balances[n]), std::string::npos) << pages[n].back();
  }
  EXPECT_TRUE(holds(pages[1], "F12"));
  // Unsigned amounts need the side in words when a balance is in credit, as on the sheet for 1010.
  EXPECT_TRUE(holds(pages[0], "(kredit)"));
  // The posting time whole, though the debit and credit columns leave the
  // line little room: it was cut to "2024-12-31T1...".
  EXPECT_NE(pages[0].back().find("2024-12-31T10:00:00Z"), std::string::npos) << pages[0].back();
}

TEST_F(Print_account_sheets_test, SignedAmountsAPeriodAndARangeChooseWhatIsPrinted)
{
  auto const pages = print([](Print_account_sheets_dialogue& dialogue) {
    // Only the lower end is changed; the upper end keeps the proposed 6100, so 5810 and 5820 are
    // the accounts left with something to print.
    type(*dialogue.from_account_input(), u8"5810");
    type(*dialogue.from_date_input(), u8"2024-07-01");
    dialogue.signed_check()->value(1);
  });
  ASSERT_EQ(pages.size(), 2u);
  // Kasse's only entry lies before the period: its opening row alone.
  EXPECT_TRUE(holds(pages[0], "Konto 5810: Kasse"));
  EXPECT_TRUE(holds(pages[0], "bevægelse"));
  // The opening row is dated the first day of the period, not 10 February when the 50,00 was
  // posted.
  EXPECT_NE(pages[0].back().find("2024-07-01"), std::string::npos) << pages[0].back();
  EXPECT_NE(pages[0].back().find("50,00"), std::string::npos) << pages[0].back();
  // Bank opens the period at 1000 - 50 = 950, and the one posting of -200,00 brings it to 750,00;
  // with signed amounts the minus is printed.
  EXPECT_NE(pages[1].back().find("-200,00"), std::string::npos) << pages[1].back();
  EXPECT_NE(pages[1].back().find("750,00"), std::string::npos) << pages[1].back();
}

TEST_F(Print_account_sheets_test, ABadDateIsRefusedBeforeAnythingIsAskedAndTheDialogueStays)
{
  std::string shown;
  bool still_open = false;
  when_shown(title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Print_account_sheets_dialogue&>(window);
    type(*dialogue.to_date_input(), u8"2024-13-01");
    // Registered from within the first window's step, before Return raises the box. No answer is
    // set up for the print dialogue, as the refusal has to come first.
    when_shown("Kontokort kunne ikke udskrives", [&](Fl_Window& box) {
      shown = shown_text(box);
      press_return(box);
    });
    press_return(window);
    // Read before Escape, which closes the window in any case.
    still_open = window.shown();
    press_escape(window);
  });
  run_dialogue<Print_account_sheets_dialogue>(book(), string_to_u8string(title));
  EXPECT_EQ(shown, "Fejl ved udskrift af kontokort:\n\"Til dato\" er ikke valid");
  EXPECT_TRUE(still_open);
}

TEST_F(Print_account_sheets_test, AnEmptyRangeOrACancelledChoiceClosesWithoutASheet)
{
  auto const pages = print([](Print_account_sheets_dialogue& dialogue) {
    // The ends are swapped, from 6100 to 1005, so no account lies between them.
    type(*dialogue.from_account_input(), u8"6100");
    type(*dialogue.to_account_input(), u8"1005");
  });
  // Passes both when no file was written and when the PDF has pages without a sheet heading.
  for (auto const& page : pages) EXPECT_FALSE(holds(page, "Konto ")) << page.front();

  // The second run accepts the proposed values but cancels the print dialogue. There is no answer
  // for a file chooser and no Escape for the first window, so run_dialogue returns only if the
  // dialogue closes by itself.
  when_shown(title, [](Fl_Window& window) { press_return(window); });
  when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_escape(window); });
  run_dialogue<Print_account_sheets_dialogue>(book(), string_to_u8string(title));
}
