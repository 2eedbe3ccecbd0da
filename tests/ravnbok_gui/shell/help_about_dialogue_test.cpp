/*
 * Compares the whole text of the about box with texts the tests have written themselves. The
 * fixture copies the shipped resources to a temporary folder and overwrites the terms and the
 * version history there; each test adds the licence notices before run_dialogue opens the box.
 * Callbacks given to when_shown then read the display, press its buttons and close it.
 */
#include "ravnbok_gui/shell/help_about_dialogue.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

std::string const title = "Ravnbok - Om Ravnbok";
// The first two lines repeat the version text that copied_installation passes on, so the two must
// be changed together.
std::string const heading = "Ravnbok version 1.0.22, Linux\n(c) Ravnbok\nFind opdateringer på https://www.ravnbok.dk\n\n"
                            "Fejl i Ravnbok er omhyggeligt håndkodede og er skabt helt uden anvendelse af "
                            "AI-teknologi\n\n\n-----------\n\n";

std::string shown(Help_about_dialogue const& dialogue)
{
  // Fl_Text_Buffer::text() returns a malloc'ed copy that the caller must free; the string is built
  // before the pointer lets it go.
  std::unique_ptr<char, decltype(&std::free)> const text(dialogue.display()->buffer()->text(), &std::free);
  return text.get();
}

class About_test : public Shell_test {
protected:
  void SetUp() override
  {
    Shell_test::SetUp();
    test_support::write_file(folder / "program" / "betingelser.txt", "Betingelser.\n");
    test_support::write_file(folder / "program" / "versionshistorik.txt", "1.0.22: Årsafslutning.\n");
  }

  // Must stay declared before `installation`, whose initializer copies the resources into this
  // folder: members are initialized in the order of their declaration.
  test_support::Temp_dir folder;
  Ravnbok_installation_files installation = copied_installation(folder.path());
};

}  // namespace

TEST_F(About_test, TheButtonsSwitchBetweenTheTextsReadOnceAtTheStart)
{
  test_support::write_file(folder / "program" / "tredjepartslicenser.txt", "FLTK: LGPL.\n");
  when_shown(title, [this](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Help_about_dialogue&>(window);
    // The blank line before the dashes comes from two line ends, the one that closes the terms and
    // the one that opens the separator.
    std::string const about = heading + "Betingelser.\n\n-----------\n\nFLTK: LGPL.\n";
    EXPECT_EQ(shown(dialogue), about);
    // What the installation holds now is not read again.
    test_support::write_file(folder / "program" / "versionshistorik.txt", "ændret\n");
    click(*labelled(dialogue, "Versionshistorik"));
    EXPECT_EQ(shown(dialogue), heading + "1.0.22: Årsafslutning.\n");
    click(*labelled(dialogue, "Om Ravnbok"));
    EXPECT_EQ(shown(dialogue), about);

    // Only the text grows with the window.
    auto* const ok = labelled(dialogue, "OK (Enter)");
    // Measured from the lower edge, as the button moves with it: when the window grows by 100, an
    // unchanged distance means that y grew by 100 too.
    int const ok_y_from_bottom = dialogue.h() - ok->y();
    int const text_height = dialogue.display()->h();
    dialogue.size(dialogue.w() + 100, dialogue.h() + 100);
    EXPECT_EQ(dialogue.display()->h(), text_height + 100);
    EXPECT_EQ(dialogue.h() - ok->y(), ok_y_from_bottom);
    EXPECT_EQ(ok->w(), look_and_feel.general_width);
    press_return(dialogue);
  });
  run_dialogue<Help_about_dialogue>(installation);
}

TEST_F(About_test, AnEmptyTextFileLeavesOnlyItsOwnPartEmpty)
{
  struct Case {
    std::string terms;
    std::string notices;
    std::string expected;
  };
  // The separator stays whichever part is empty; without terms, only its own leading line end
  // stands between the heading and the dashes.
  Case const cases[] = {
      {"Betingelser.\n", "", heading + "Betingelser.\n\n-----------\n\n"},
      // The libraries' notices stay when the terms are empty.
      {"", "FLTK: LGPL.\n", heading + "\n-----------\n\nFLTK: LGPL.\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.notices);
    // Both files are written anew before each run, because a dialogue keeps the texts it read when
    // it opened.
    test_support::write_file(folder / "program" / "betingelser.txt", c.terms);
    test_support::write_file(folder / "program" / "tredjepartslicenser.txt", c.notices);
    std::string text;
    when_shown(title, [&text](Fl_Window& window) {
      text = shown(dynamic_cast<Help_about_dialogue&>(window));
      press_escape(window);
    });
    run_dialogue<Help_about_dialogue>(installation);
    EXPECT_EQ(text, c.expected);
  }
}
