// The account editor at the normal and the largest zoom: nothing outside
// its window, overlapping or clipped, inside the main window, and a
// screenshot to look at.
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Window.H>

#include "ravnbok_gui/registers/account_editor_dialogue.hpp"
#include "tests/ravnbok_gui/registers/chart_test_support.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;

namespace {

class Account_editor_layout_test : public chart_test::Chart_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Chart_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }
};

}  // namespace

TEST_P(Account_editor_layout_test, TheEditorFitsAndShowsEverything)
{
  auto book = create();
  std::string const title = "Ravnbok - Ravn ApS 2024 - Redigér konto";
  when_shown(title, [](Fl_Window& window) {
    shell_test::expect_laid_out(window);
    shell_test::expect_inside_main_window(window);
    window.position(0, 0);
    screenshot(window, "account-editor");
    press_escape(window);
  });
  Account_number result;
  run_dialogue<Edit_account_dialogue>(book, string_to_u8string(title), Account_number(1900), &result, true);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Account_editor_layout_test, testing::Values(1.0, 1.4));
