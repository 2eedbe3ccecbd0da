// The journal and register views in the main window: their menu entries,
// titles and printing, and the views asking for each other.
#include <gtest/gtest.h>

#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>

#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/registers/journal_panel.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_panel.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_table.hpp"
#include "ravnbok_gui/registers/vouchers_panel.hpp"
#include "ravnbok_gui/registers/vouchers_table.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "tests/ravnbok_gui/registers/register_test_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"

using namespace quorix;
using namespace shell_test;
using Access = Main_window_test_access;

namespace {

// Takes one main window over a posted book through the journal, voucher and daybook entry views,
// by menu, shortcut and the panels' own jumps, and checks what each arrives at. The helper
// open_window waits for the uploader, replaces the window's book and leaves the VAT codes showing,
// which is the state the tests start from. Views are changed through the window, so a test fetches
// the panel again with shown_view after a switch and lets a pending one finish with run_until or
// pump.
class Main_window_registers : public register_test::Register_test {
protected:
  Ravnbok_main_window& open_window(Book book)
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
    EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
    (void)uploader.pull_error_messages();
    // Dropping comes first, then the assignment, then a view: shown any earlier, the view would
    // not have the new book to show.
    window.drop_current_book();
    Access::book(window) = std::move(book);
    window.show_vat_codes();
    pump();
    return window;
  }

  static bool active(Ravnbok_main_window& window, Menu_command command)
  {
    auto* const bar = window.get_menu_bar();
    // Reads the FLTK flag of the one item whose callback is the command's handler; a changed menu
    // title does not matter here.
    return bar->menu()[find_menu_index(*bar, window.handler_of(command))].active() != 0;
  }

  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
  Uploader::Parameters parameters;
  // Declared last because it is built from parameters; members are destroyed in reverse, so it
  // also goes before them.
  Uploader uploader{user_files, parameters, general};
};

}  // namespace

TEST_F(Main_window_registers, EachViewIsShownFromItsMenuEntryUnderItsTitle)
{
  auto& window = open_window(posted_book(true));
  struct Case {
    Menu_command command;
    now_showing_type kind;
    char const* title;
  };
  // The VAT codes must not come first: open_window leaves that view showing with its entry off,
  // and the loop expects an entry to be on before it is picked. By the last round another view is
  // showing, so the entry is on again.
  Case const cases[] = {
      {Menu_command::show_journal, now_showing_type::journal,
       "Ravnbok - Ravn ApS 2024 - Posteringsjournal - posteringsorden"},
      {Menu_command::show_all_vouchers, now_showing_type::vouchers, "Ravnbok - Ravn ApS 2024 - Bilagsfiler"},
      {Menu_command::show_journaled_daybook_entries, now_showing_type::journaled_daybook_entries,
       "Ravnbok - Ravn ApS 2024 - Bogførte kladdeposter"},
      {Menu_command::show_transaction_numbers, now_showing_type::transaction_numbers,
       "Ravnbok - Ravn ApS 2024 - Oversigt over anvendte bilags- og fakturanumre"},
      {Menu_command::show_vat_codes, now_showing_type::vat_codes, "Ravnbok - Ravn ApS 2024 - Momskoder"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(active(window, c.command));
    auto* const bar = window.get_menu_bar();
    bar->picked(&bar->menu()[find_menu_index(*bar, window.handler_of(c.command))]);
    pump();
    EXPECT_EQ(window.get_showing(), c.kind);
    EXPECT_STREQ(window.label(), c.title);
    // Shown, its own entry is off; the print command prints it.
    EXPECT_FALSE(active(window, c.command));
    EXPECT_TRUE(Access::print_current_view(window));
  }
  screenshot(window, "vat-codes");

  // The shortcuts of the three with one.
  press_key(window, '5', FL_CTRL, "5");
  EXPECT_EQ(window.get_showing(), now_showing_type::journal);
  press_key(window, '9', FL_CTRL, "9");
  EXPECT_EQ(window.get_showing(), now_showing_type::vouchers);
  press_key(window, '0', FL_CTRL, "0");
  EXPECT_EQ(window.get_showing(), now_showing_type::journaled_daybook_entries);
  // Back toggles between the last two.
  press_escape(window);
  // The last two views were the vouchers and then the daybook entries, so Escape returns to the
  // vouchers.
  EXPECT_EQ(window.get_showing(), now_showing_type::vouchers);
}

TEST_F(Main_window_registers, AJournalAskedForAVoucherOpensInVoucherOrderWithDebitAndCredit)
{
  auto& window = open_window(posted_book(true));
  window.show_journal({});
  auto* journal = shown_view<Journal_panel>(window);
  ASSERT_NE(journal, nullptr);
  // Date order and F12 give the journal choices that differ from those expected after the jump, so
  // the checks below cannot pass merely because nothing had been changed.
  journal->get_order_selector()->set_value(Journal_panel_context::Sort_order::date_order);
  journal->update();
  press_key(window, FL_F + 12);
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Posteringsjournal - datoorden");

  // From the posted daybook entries, the line of voucher 3.
  window.show_journaled_daybook_entries();
  auto* const lines = shown_view<Journaled_daybook_entries_panel>(window);
  ASSERT_NE(lines, nullptr);
  auto& table = *lines->get_table();
  // The key press needs the table to have focus; Down then moves the cursor one line on from row
  // 1.
  table.take_focus();
  table.cursor_to(1, 0);
  press_key(window, FL_Down);
  lines->show_journal_handler();
  // Waited for, since the view may change only after the handler has returned.
  EXPECT_TRUE(run_until([&] { return window.get_showing() == now_showing_type::journal; }));
  // Fetched again, as the pointer from before belongs to a view that has since been left.
  journal = shown_view<Journal_panel>(window);
  ASSERT_NE(journal, nullptr);
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Posteringsjournal - bilagsorden");
  auto& rows = *journal->get_table();
  // The ten columns are those of the debit and credit form, in spite of the F12 pressed earlier.
  EXPECT_EQ(rows.cols(), 10);
  EXPECT_EQ(rows.get_canonical(rows.get_cursor_position().row, rows.get_columns().voucher_column, true), u8"3");
  // With voucher 2 on the row above, the cursor is on the first line of voucher 3, not just
  // somewhere among its lines.
  EXPECT_EQ(rows.get_canonical(rows.get_cursor_position().row - 1, rows.get_columns().voucher_column, true), u8"2");
  screenshot(window, "journal-on-voucher-3");

  // Its voucher files, on the voucher's first file.
  click(*labelled(*journal, "&Bilagsfiler"));
  EXPECT_TRUE(run_until([&] { return window.get_showing() == now_showing_type::vouchers; }));
  auto* const vouchers = shown_view<Vouchers_panel>(window);
  ASSERT_NE(vouchers, nullptr);
  EXPECT_EQ(vouchers->get_table()->get_record_at_cursor().filename, u8"bilag 0003-1 faktura.pdf");
  screenshot(window, "voucher-files-of-3");

  // A book dropped takes the journal's choices with it.
  window.leave_current_view();
  window.drop_current_book();
  // Opened by name from the user files. The journal last stood in voucher order, so a title with
  // "posteringsorden" shows that the choice did not carry over.
  Access::book(window) = Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
  window.show_journal({});
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Posteringsjournal - posteringsorden");
}
