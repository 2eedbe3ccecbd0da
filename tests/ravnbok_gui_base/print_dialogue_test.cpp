/*
 * Runs the print dialogue from start to finish. A test registers handlers by window title with
 * when_shown and then calls Text_printer::user_select_pdf_or_printer, which returns once the
 * dialogues are answered; handlers registered after the call would come too late. The outcome is
 * judged by the printer returned, the file on disk or the alert text. The fixture points the
 * static Text_printer::pdf_output_directory at a temporary folder and clears it afterwards, since
 * the setting is shared between tests.
 */
#include "ravnbok_gui_base/print_dialogue.hpp"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui_base/available_cups_printers.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

// A null widget or a null label gives an empty string, because a std::string must not be built
// from a null pointer.
std::string label_of(Fl_Widget const* widget) { return widget && widget->label() ? widget->label() : ""; }

// Looks only at the window's direct children and compares the whole label, shortcut mark included,
// so "&Udskriv" must be asked for with its ampersand.
Fl_Button* button_labelled(Fl_Window& window, std::string const& label)
{
  for (int i = 0; i < window.children(); ++i)
    if (auto* const button = dynamic_cast<Fl_Button*>(window.child(i)); button && label_of(button) == label)
      return button;
  // ADD_FAILURE records the miss but does not end the test, so the function still has to return a
  // value.
  ADD_FAILURE() << "no button " << label;
  return nullptr;
}

class Print_dialogue_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    Text_printer::pdf_output_directory = folder.path();
  }
  void TearDown() override
  {
    // The setting is static and outlives the fixture; left alone it would go on naming this test's
    // folder.
    Text_printer::pdf_output_directory.clear();
    Gui_test::TearDown();
  }

  // The title and text of the alert shown, if any, answered with Enter.
  void watch_for_alert()
  {
    // Must be called before the code that raises the alert. If no alert comes, alert_text keeps
    // its old value and the comparison in the test fails.
    when_shown(
        "Fejl ved udskrift",
        [this](Fl_Window& window) {
          // The cast to a reference throws std::bad_cast if a window with this title is of another
          // type.
          alert_text = u8string_to_string(dynamic_cast<Choice_dialogue&>(window).given_text());
          press_return(window);
        },
        3.0);
  }

  // Declared before no_cups, whose initializer uses it: members are initialised in the order they
  // are declared.
  test_support::Temp_dir folder;
  // No printing system runs: saving as PDF needs none.
  test_support::Scoped_env const no_cups{"CUPS_SERVER", (folder / "ingen-cups.sock").string()};
  std::string alert_text;
};

}  // namespace

TEST_F(Print_dialogue_test, SaveAsPdfWritesTheChosenFileInTheChosenOrientation)
{
  struct Case {
    Text_printer::Orientation proposed;
    // Whether the handler clicks the portrait box before accepting. The second case is proposed as
    // portrait and so must come out as landscape.
    bool untick;
    std::string media_box;
  };
  // The boxes are A4 in points, 210 mm / 25.4 * 72 = 595.276 and 297 mm / 25.4 * 72 = 841.89.
  // Landscape swaps the two sides.
  Case const cases[] = {{Text_printer::portrait, false, "/MediaBox [0 0 595.276 841.89]"},
                        {Text_printer::portrait, true, "/MediaBox [0 0 841.89 595.276]"},
                        {Text_printer::landscape, false, "/MediaBox [0 0 841.89 595.276]"}};
  int n = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(++n);
    // Does nothing when the folder is already there, as it is from the second round on.
    fs::create_directory(folder / "pdf");
    // The name is given without an extension: "rapport 1" is expected on disk as "rapport 1.pdf".
    auto const file = folder / "pdf" / ("rapport " + std::to_string(n));
    std::string chooser_opened_in;
    when_shown("Ravnbok - udskrift", [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Print_dialogue&>(window);
      EXPECT_EQ(dialogue.portrait()->value(), c.proposed == Text_printer::portrait);
      if (n == 1) screenshot(dialogue, "print");
      if (c.untick) click(*dialogue.portrait());
      press_return(dialogue);
    });
    when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) {
      chooser_opened_in = test_support::chooser_file_name(chooser);
      test_support::choose_in_chooser(chooser, file);
    });
    // Copied before the call, which moves the setting to the folder chosen. Round 1 starts in the
    // fixture's folder, the later rounds in "pdf".
    auto const start_folder = Text_printer::pdf_output_directory;
    auto printer = Text_printer::user_select_pdf_or_printer(80, c.proposed);
    // ASSERT rather than EXPECT, because the next line dereferences the printer.
    ASSERT_NE(printer, nullptr);
    *printer << "Saldobalance\n";
    // The printer is destroyed here so that its output is finished before the file is read below.
    printer.reset();

    EXPECT_EQ(chooser_opened_in, start_folder.string() + "/");
    EXPECT_EQ(Text_printer::pdf_output_directory, folder / "pdf");
    fs::path const written = file.string() + ".pdf";
    print_test::expect_sound_pdf(written);
    EXPECT_NE(test_support::read_file(written).find(c.media_box), std::string::npos);
  }
}

TEST_F(Print_dialogue_test, ExistingPdfIsReplacedOnlyAfterTheQuestion)
{
  auto const existing = folder / "kontokort.pdf";
  struct Case {
    char const* name;
    bool replace;
  };
  for (auto const& c : {Case{"Slet", true}, Case{"Nej, fortryd", false}}) {
    SCOPED_TRACE(c.name);
    // Written anew in each round, since the first round replaces the text with a PDF.
    test_support::write_file(existing, "gammel");
    std::string question;
    when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_return(window); });
    when_shown("Vælg destinationsfil",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, existing); });
    when_shown("Ravnbok", [&](Fl_Window& window) {
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      question = u8string_to_string(box.given_text());
      // The second button deletes the old file, the first one keeps it.
      click(c.replace ? *box.second_button() : *box.first_button());
    });
    auto printer = Text_printer::user_select_pdf_or_printer(80, Text_printer::portrait);
    EXPECT_EQ(question, "Filen \"" + existing.string() + "\" findes allerede\nSkal den eksisterende fil slettes?");
    EXPECT_EQ(printer != nullptr, c.replace);
    if (printer) *printer << "Kontokort\n";
    // Harmless when the answer was no and the pointer is already null.
    printer.reset();
    if (c.replace)
      print_test::expect_sound_pdf(existing);
    else
      EXPECT_EQ(test_support::read_file(existing), "gammel");
  }
}

TEST_F(Print_dialogue_test, CancellingGivesNoPrinter)
{
  struct Case {
    char const* name;
    std::function<void(Fl_Window&)> act;
    // True when the handler leads on to the file chooser, which then needs a handler of its own.
    bool chooser;
  };
  Case const cases[] = {
      {"Escape", [](Fl_Window& window) { press_escape(window); }, false},
      {"Fortryd", [](Fl_Window& window) { click(*button_labelled(window, "Fortryd (Esc)")); }, false},
      {"chooser cancelled", [](Fl_Window& window) { click(*button_labelled(window, "Gem som PDF (Enter)")); }, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    when_shown("Ravnbok - udskrift", c.act);
    if (c.chooser) when_shown("Vælg destinationsfil", [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
    EXPECT_EQ(Text_printer::user_select_pdf_or_printer(80, Text_printer::portrait), nullptr);
    EXPECT_EQ(shown_window("Ravnbok - udskrift"), nullptr);
  }
}

TEST_F(Print_dialogue_test, FailureToMakeTheOutputIsShownAndGivesNoPrinter)
{
  // A file in a folder that does not exist cannot be created.
  auto const unreachable = folder / "findes ikke" / "rapport.pdf";
  watch_for_alert();
  when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_return(window); });
  when_shown("Vælg destinationsfil",
             [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, unreachable); });
  // The failure reaches the user as an alert and the caller as a null pointer, not as an
  // exception.
  EXPECT_EQ(Text_printer::user_select_pdf_or_printer(80, Text_printer::portrait), nullptr);
  EXPECT_EQ(alert_text, "Filen '" + unreachable.string() + "' kunne ikke åbnes");

  // A printer listing that fails is shown the same way.
  auto const previous = set_printer_lister(
      []() -> Printer_list { throw std::runtime_error("CUPS fejlmelding: Forbindelsen blev afvist"); });
  Process_tempdir const tempdir{u8"ravnbok-temp-"};
  // Without this the second comparison would look at the first alert's text if no new alert came.
  alert_text.clear();
  watch_for_alert();
  // Enter belongs to the button that saves as PDF, so the way to the printers has to be clicked.
  when_shown("Ravnbok - udskrift", [](Fl_Window& window) { click(*button_labelled(window, "&Udskriv")); });
  EXPECT_EQ(Text_printer::user_select_pdf_or_printer(80, Text_printer::portrait), nullptr);
  EXPECT_EQ(alert_text, "CUPS fejlmelding: Forbindelsen blev afvist");
  // The lister stays set beyond this test, so the previous one is put back.
  set_printer_lister(previous);
}
