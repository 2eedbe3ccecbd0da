// Every view in the main window at the window's least size and at 800 x 600,
// at the normal and the largest zoom: each control whole inside the window,
// none over another, every label whole in its box, and a screenshot of each
// to look at. At 800 x 600 the daybook once cut "Bogfør kladden" at the
// window's edge, the account sheet "Samhørende posteringer" and the journal
// "beløb med fortegn (F12)" in its own box.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Menu_Bar.H>

#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/panel.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"

using namespace debtor_test;
using namespace shell_test;
using Access = Main_window_test_access;

namespace {

class Main_window_layout : public Debtor_book_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Debtor_book_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  Ravnbok_main_window& open_window(Book book)
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
    EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
    (void)uploader.pull_error_messages();
    window.drop_current_book();
    Access::book(window) = std::move(book);
    window.show_vat_codes();
    pump();
    return window;
  }

  // The shown view whole in the window, its controls whole in the view,
  // and the bar's titles whole on the bar.
  static void expect_whole(Ravnbok_main_window& window)
  {
    auto* const view = shown_view<Panel>(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->x() >= 0 && view->x() + view->w() <= window.w() && view->y() + view->h() <= window.h())
        << describe(*view) << " outside the window " << describe(window);
    expect_laid_out(*view);
    auto* const bar = window.get_menu_bar();
    int right = 3;
    for (auto const* item = bar->menu()->first(); item && item->label(); item = item->next())
      right += item->measure(nullptr, bar) + 16;
    EXPECT_LE(right, bar->w()) << "the menu bar cuts its titles";
  }

  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general};
};

}  // namespace

TEST_P(Main_window_layout, EveryViewIsWholeAtTheLeastSizeAndAt800x600)
{
  auto& window = open_window(debtor_book());
  struct View {
    char const* name;
    std::function<void()> show;
  };
  View const views[] = {
      {"metadata", [&] { window.show_metadata(); }},
      {"daybook", [&] { window.show_daybook(); }},
      {"layout", [&] { window.show_layout(); }},
      {"journal", [&] { window.show_journal(Transaction_or_invoice_number()); }},
      {"account", [&] { window.show_specific_account(Account_number(1000)); }},
      {"vat-codes", [&] { window.show_vat_codes(); }},
      {"balance", [&] { window.show_balance(); }},
      {"transaction-numbers", [&] { window.show_transaction_numbers(); }},
      {"vouchers", [&] { window.show_all_vouchers(); }},
      {"customers", [&] { window.show_customers(); }},
      {"customer-account-sheet", [&] { window.show_specific_customer_account_sheet(ravn_uuid); }},
      {"products", [&] { window.show_products(); }},
      {"invoices", [&] { window.show_invoices(); }},
      {"journaled-daybook-entries", [&] { window.show_journaled_daybook_entries(); }},
      // Last: it lets the book go.
      {"book-selection", [&] { window.show_book_select(); }},
  };
  for (auto const& view : views) {
    SCOPED_TRACE(view.name);
    view.show();
    pump();
    auto const least = window.least_size();
    EXPECT_LE(least.w, Fl::w()) << "wider than the screen";
    EXPECT_LE(least.h, Fl::h()) << "higher than the screen";
    // A window made smaller than a view's least grows when the view is shown.
    EXPECT_GE(window.w(), least.w);
    EXPECT_GE(window.h(), least.h);
    window.resize(0, 0, least.w, least.h);
    pump();
    {
      SCOPED_TRACE("least size");
      expect_whole(window);
    }
    screenshot(window, std::string(view.name) + "-least");
    if (least.w > 800 || least.h > 600) continue;
    window.resize(0, 0, 800, 600);
    pump();
    {
      SCOPED_TRACE("800 x 600");
      expect_whole(window);
    }
    screenshot(window, std::string(view.name) + "-800x600");
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, Main_window_layout, testing::Values(1.0, 1.4));
