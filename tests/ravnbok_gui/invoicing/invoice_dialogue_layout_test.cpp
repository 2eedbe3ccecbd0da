// The two invoice dialogues, which share their upper block, at the normal
// and the largest zoom: nothing outside its group, overlapping or clipped,
// inside the main window, and a screenshot of each to look at.
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui/invoicing/new_invoice_dialogue.hpp"
#include "ravnbok_gui/invoicing/record_invoice_dialogue.hpp"
#include "tests/ravnbok_gui/invoicing/invoice_dialogue_book.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace invoice_test;

namespace {

class Invoice_dialogue_layout_test : public Invoice_dialogue_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Invoice_dialogue_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  void look_at(std::string const& title, std::string const& name)
  {
    auto const shot = name + (GetParam() > 1.0 ? "-very-large" : "");
    when_shown(title, [name, shot](Fl_Window& window) {
      SCOPED_TRACE(name);
      shell_test::expect_laid_out(window);
      shell_test::expect_inside_main_window(window);
      window.position(0, 0);
      // X cannot read a window that reaches past the screen: at the largest
      // zoom the dialogue is wider than the test display.
      if (window.w() <= Fl::w() && window.h() <= Fl::h()) screenshot(window, shot);
      press_escape(window);
    });
  }
};

}  // namespace

TEST_P(Invoice_dialogue_layout_test, BothDialoguesFitAndShowEverything)
{
  auto book = current_book();
  look_at(title_prefix + "Ny faktura/kreditnota", "new-invoice");
  run_dialogue<New_invoice_dialogue>(book, installation, general);
  look_at(title_prefix + "Bogfør eksisterende faktura/kreditnota", "record-invoice");
  run_dialogue<Record_invoice_dialogue>(book, general, temporary);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Invoice_dialogue_layout_test, testing::Values(1.0, 1.4));
