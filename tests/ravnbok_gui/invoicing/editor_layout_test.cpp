// The customer and product editors at the normal and the largest zoom:
// nothing outside its window, overlapping or clipped, inside the main
// window, and a screenshot of each to look at.
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Window.H>

#include "ravnbok_gui/invoicing/edit_customer_dialogue.hpp"
#include "ravnbok_gui/invoicing/edit_product_dialogue.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;

namespace {

class Editor_layout_test : public debtor_test::Debtor_book_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Debtor_book_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  void look_at(std::string const& title, std::string const& name)
  {
    when_shown(title, [name](Fl_Window& window) {
      SCOPED_TRACE(name);
      shell_test::expect_laid_out(window);
      shell_test::expect_inside_main_window(window);
      window.position(0, 0);
      screenshot(window, name);
      press_escape(window);
    });
  }
};

}  // namespace

TEST_P(Editor_layout_test, TheEditorsFitAndShowEverything)
{
  auto book = debtor_book();
  auto customer = book.cget_customers().from_name_or_shortcut(u8"ravn");
  look_at("Ravnbok - Ravn ApS 2024 - Redigér kunde", "customer");
  run_dialogue<Edit_customer_dialogue>(book, u8"Ravnbok - Ravn ApS 2024 - Redigér kunde", customer, false);

  auto product = book.cget_products().front();
  look_at("Ravnbok - Ravn ApS 2024 - Redigér vare", "product");
  run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - Ravn ApS 2024 - Redigér vare", product, false);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Editor_layout_test, testing::Values(1.0, 1.4));
