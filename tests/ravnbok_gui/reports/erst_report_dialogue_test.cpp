/*
 * Drives the ERST report window as a user would: F12 is pressed, the boxes and choosers it raises
 * are answered, and Escape closes it. The tests share one static set of records. The fixture keeps
 * what the chooser was asked and the text of the question box, so a test can check both
 * afterwards. Since run_dialogue blocks until the window closes, answers have to be registered
 * with when_shown before the key that raises them. The files written are compared with
 * erst_csv_text of the same records.
 */
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_gui/reports/erst_csv.hpp"
#include "ravnbok_gui/reports/erst_reporting_table.hpp"
#include "tests/ravnbok_gui/reports/erst_test_chart.hpp"
#include "tests/ravnbok_gui/reports/report_view_test.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using shell_test::shown_text;

namespace {

namespace fs = std::filesystem;

ERST_records const& records()
{
  static ERST_records const lines = [] {
    auto const account = [](long long number, Account_type type, long long erst) {
      return Account_description(Account_number(number), u8"Konto " + string_to_u8string(std::to_string(number)),
                                 type, std::vector<std::u8string>{}, u8"", {}, false, ERST_number(erst));
    };
    ERST_report report(report_test::erst_chart());
    report.add_source(account(1010, Account_type::income, 1010), Money(u8"-1234,50"));
    report.add_source(account(5820, Account_type::asset, 5100), Money(u8"1000,00"));
    report.add_source(account(6000, Account_type::liability, 6600), Money(u8"234,01"));
    return report.get_account_records();
  }();
  return lines;
}

// Both the title given to the dialogue and the text when_shown waits for; with two different
// strings the steps in press_f12 would not run.
constexpr char const* title = "Ravnbok - Ravn ApS 2024 - ERST format for perioden 2024-01-01 til 2024-12-31";

// Holds copies of the texts, so they can be compared after the dialogue has closed.
struct Chooser_call {
  std::u8string title;
  std::u8string filter;
  std::u8string preset;
  std::u8string extension;
};

class ERST_report_dialogue_test : public shell_test::Shell_test {
protected:
  // Runs the dialogue; F12 is pressed, the step answers what it raises,
  // then the dialogue is closed with Escape. Returns whether it was still
  // open after F12.
  bool press_f12(Book const& book, ERST_report_dialogue::Output_file_chooser chooser,
                 std::function<void()> const& answer)
  {
    // Stays false if the window never appears, so a dialogue that fails to open also fails the
    // callers' EXPECT_TRUE.
    bool open_after = false;
    when_shown(title, [&](Fl_Window& window) {
      // Must come before the key press: F12 runs the whole export, boxes included, before
      // press_key returns.
      answer();
      press_key(window, FL_F + 12);
      open_after = window.shown();
      press_escape(window);
    });
    run_dialogue<ERST_report_dialogue>(book, string_to_u8string(title), records(), std::move(chooser));
    return open_after;
  }

  // A chooser that notes what it is asked and picks the file.
  ERST_report_dialogue::Output_file_chooser picking(fs::path const& file)
  {
    // The file is captured by copy, as the chooser outlives this call; the fixture is captured by
    // pointer, so the chooser may not be used after the test. The folder argument is ignored.
    return [this, file](std::u8string const& t, std::u8string const& filter, std::u8string const& preset,
                        std::u8string const& extension, fs::path const&) {
      calls.push_back({t, filter, preset, extension});
      return file;
    };
  }

  void answer_question(int button)
  {
    // Button 2 declines and button 3 goes on with the export. The text is read before done ends
    // the box.
    when_shown("Ravnbok", [this, button](Fl_Window& box) {
      question = shown_text(box);
      dynamic_cast<Choice_dialogue&>(box).done(button);
    });
  }

  // Fresh for each test, as googletest builds a new fixture, but not between two press_f12 calls
  // in one test.
  std::vector<Chooser_call> calls;
  std::string question;
  test_support::Temp_dir folder;
};

}  // namespace

TEST_F(ERST_report_dialogue_test, AnOpenBookIsReportedOnlyOnPurposeAndTheFileIsTheReportsCSV)
{
  auto const book = create();
  auto const file = folder / "indberetning.csv";
  answer_question(2);
  EXPECT_TRUE(press_f12(book, picking(file), [] {}));
  EXPECT_EQ(question, "Du er ved at oprette en indberetningsfil\nfor et regnskab, der ikke er afsluttet.");
  // Declining has to end the export before the chooser is asked, not just before the file is
  // written.
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(fs::exists(file));

  answer_question(3);
  EXPECT_TRUE(press_f12(book, picking(file), [] {}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, u8"Vælg navn og placering for indberetningsfil - OBS: SKAL hedde '.csv' til efternavn");
  EXPECT_EQ(calls[0].extension, u8".csv");
  EXPECT_TRUE(calls[0].preset.ends_with(u8" - Ravn ApS 2024 - indberetning"));
  // Sizes count UTF-8 code units. Only the length of the 15 units ahead of the suffix is fixed,
  // not their content.
  EXPECT_EQ(calls[0].preset.size(), 15 + std::u8string_view(u8" - Ravn ApS 2024 - indberetning").size());
  EXPECT_EQ(test_support::read_file(file), erst_csv_text(records()));
  // What the grid puts on the clipboard, under its one-line headings.
  ERST_reporting_table const grid(0, 0, 600, 200, records());
  // The first data row is a source account, so the two ERST cells ahead of it and the rounded
  // balance after it are empty, while the exact balance keeps its øre.
  EXPECT_TRUE(u8string_to_string(grid.copy_all())
                  .starts_with("\"ERST konto\"\t\"ERST kontonavn\"\t\"konto\"\t\"kontonavn\"\t\"saldo\"\t\"ERST "
                               "saldo\"\n\t\t\"1010\"\t\"Konto 1010\"\t\"-1.234,50\"\t\n"));
}

TEST_F(ERST_report_dialogue_test, AClosedBookIsNotAskedAboutAndANameWithoutCsvIsWarnedAboutButWritten)
{
  auto book = create();
  book.set_closed();
  auto const file = folder / "indberetning.CSV";
  std::string warning;
  // The ending is compared with case: '.CSV' does not count as '.csv'. The warning does not stop
  // the export, and the file keeps the name that was chosen.
  EXPECT_TRUE(press_f12(book, picking(file), [&] {
    when_shown("Uhensigtsmæssigt filnavn", [&](Fl_Window& box) {
      warning = shown_text(box);
      press_return(box);
    });
  }));
  // No answer was registered for the question, and the empty text confirms that a closed book
  // raises none.
  EXPECT_TRUE(question.empty());
  EXPECT_EQ(warning, "Du har valgt filnavnet '" + file.string() +
                         "'\nDette filnavn slutter ikke på '.csv', hvilket gør, at virk.dk formentlig ikke kan\n"
                         "genkende filen som en csv-fil.");
  EXPECT_EQ(test_support::read_file(file), erst_csv_text(records()));

  // The save chooser itself: a name typed without extension gets ".csv"
  // and no warning.
  EXPECT_TRUE(press_f12(book, choose_output_file, [&] {
    when_shown("Vælg navn og placering for indberetningsfil - OBS: SKAL hedde '.csv' til efternavn",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, folder / "andet"); });
  }));
  EXPECT_EQ(test_support::read_file(folder / "andet.csv"), erst_csv_text(records()));
}

// The file chooser ran inside the F12 button, outside the menu's guard: a
// chooser that failed ended the program through the dispatcher.
TEST_F(ERST_report_dialogue_test, AFailingChooserOrFileIsShownAndTheDialogueStays)
{
  auto book = create();
  // Closed so that no question comes ahead of the chooser, whose failure is the first thing to
  // happen.
  book.set_closed();
  struct Case {
    char const* name;
    ERST_report_dialogue::Output_file_chooser chooser;
    std::string expected;
  };
  // The folder "mangler" is never created, so opening the file for writing fails.
  auto const missing = folder / "mangler" / "indberetning.csv";
  Case const cases[] = {
      {"chooser",
       [](auto const&, auto const&, auto const&, auto const&, auto const&) -> fs::path {
         // The return type is spelled out above because a body that only throws would deduce void,
         // which does not fit a chooser returning a path.
         throw std::runtime_error("Fejl ved valg af fil: ingen skærm");
       },
       "Fejl ved valg af fil: ingen skærm"},
      {"file", picking(missing), "Kunne ikke oprette filen \"" + missing.string() + "\": folderen findes ikke"},
  };
  // An exception from the chooser and a file that cannot be created must end in the same box, with
  // the message unchanged and the window still open.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    EXPECT_TRUE(press_f12(book, c.chooser, [&] {
      when_shown("Fejl ved oprettelse af indberetningsfil", [&](Fl_Window& box) {
        shown = shown_text(box);
        press_return(box);
      });
    }));
    EXPECT_EQ(shown, c.expected);
  }
}
