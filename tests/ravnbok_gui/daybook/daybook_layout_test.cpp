// The daybook view and its two dialogues at the normal and the largest
// zoom: nothing outside its window, overlapping or clipped, and a
// screenshot of each to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"
#include "tests/ravnbok_gui/daybook/daybook_panel_fixture.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

class Daybook_layout_test : public Daybook_panel_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Daybook_panel_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  // The dialogue's form judged and photographed, then closed.
  void look_at(std::string const& title, std::string const& name)
  {
    when_shown(title, [name](Fl_Window& window) {
      window.position(0, 0);
      pump();
      EXPECT_LE(window.w(), look_and_feel.panel_width) << "no wider than the main window";
      shell_test::expect_laid_out(window);
      screenshot(window, name);
      window.hide();
    });
  }

  std::vector<Daybook_entry> const rows{row("20", "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg til Ravn & Søn"),
                                        row("21", "2024-04-03", "1100", "R", "400,00", "", "b", "Frokost med kunde")};
};

}  // namespace

TEST_P(Daybook_layout_test, TheViewFitsAndShowsEverything)
{
  book.update_daybook(rows);
  make();
  shell_test::expect_laid_out(*panel);
  screenshot(window(), "view");
}

TEST_P(Daybook_layout_test, AReadOnlyViewShowsItsLabelsInsteadOfButtons)
{
  book.set_read_only(true);
  answer_boxes({press_return_on});
  make();
  shell_test::expect_laid_out(*panel);
  screenshot(window(), "read-only");
}

TEST_P(Daybook_layout_test, TheWarningsAndTheSimulationFitAndShowEverything)
{
  std::ostringstream warnings;
  auto const entries = check_daybook(book, rows, &warnings);
  bool go_on = true;
  look_at(u8string_to_string(Warnings_dialogue::title), "warnings");
  run_dialogue<Warnings_dialogue>(warnings.str(), &go_on);
  EXPECT_FALSE(go_on) << "closing the dialogue is no yes";

  bool commit = false;
  look_at("Ravnbok - Ravn ApS 2024 - Kassekladde posteret", "simulation");
  run_dialogue<Accounting_entries_dialogue>(u8"Ravnbok - Ravn ApS 2024 - Kassekladde posteret", book, entries, &commit);
  EXPECT_FALSE(commit);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Daybook_layout_test, testing::Values(1.0, 1.4));
