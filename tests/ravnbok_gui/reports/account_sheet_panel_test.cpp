/*
 * Drives the account sheet panel as a user would, with keys, typed fields, ticks, clicks and a
 * printout, against one small book for 2024. A test fills in a context, opens a panel on it and
 * checks the panel's fields and grid, the context the panel writes back to, or the journal and
 * voucher requests it sends. Account, period and row must be set before the panel opens, as they
 * are read then. A change of columns replaces the grid, so tests ask the panel for it again
 * afterwards.
 */
#include "ravnbok_gui/reports/account_sheet_panel.hpp"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl_Input.H>

#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/sheet_test_chart.hpp"
#include "tests/ravnbok_gui/reports/report_view_test.hpp"
#include "tests/support/pdf_text.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using report_test::posting;
using shell_test::label_of;
using shell_test::text_of;
using shell_test::type;

namespace {

using Account = Account_number;

// 1005 has no entries; the bank has four, voucher 2 dated in February.
Book const& book()
{
  // Built on the first call and shared by the tests, so it must stay const. Each voucher sums to
  // zero, as voucher 3 with -80 + 64 + 16. No posting names 5600: as the debtor account it gets
  // its entry through invoice F12.
  static Book const b = report_test::book_of(
      report_test::sheet_chart(),
      {
          posting("1", "2024-01-10", "1010", "-100,00", "Salg januar"), posting("1", "2024-01-10", "5820", "100,00"),
          posting("2", "2024-02-10", "5830", "50,00", "Overført"), posting("2", "2024-02-10", "5820", "-50,00"),
          posting("3", "2024-03-10", "1010", "-80,00", "Salg marts"), posting("3", "2024-03-10", "5820", "64,00"),
          posting("3", "2024-03-10", "6000", "16,00"),
          posting("F12", "2024-06-01", "F12", "125,00"), posting("F12", "2024-06-01", "1010", "-100,00"),
          posting("F12", "2024-06-01", "6000", "-25,00"),
          posting("4", "2024-11-01", "5820", "-20,00", "Gebyr"), posting("4", "2024-11-01", "6000", "20,00"),
      },
      {true, Account(5600), Invoice_number(13)});
  return b;
}

struct Requests {
  std::vector<std::u8string> journal;
  std::vector<std::u8string> vouchers;

  Account_sheet_requests bind()
  {
    // Both lambdas hold this object's address, so it must neither move nor die while a panel can
    // call them. They have the same signature: swapped, they would still compile and send each
    // jump to the wrong list.
    return {[this](Transaction_or_invoice_number n) { journal.push_back(n.to_u8string()); },
            [this](Transaction_or_invoice_number n) { vouchers.push_back(n.to_u8string()); }};
  }
};

class Account_sheet_panel_test : public report_view_test::Report_view_test {
protected:
  // The panel keeps working on the caller's context, which is why a test can change a field and
  // then read the account or row back from it.
  Account_sheet_panel& sheet(Account_sheet_panel_context& context)
  {
    return view<Account_sheet_panel>([&] { return new Account_sheet_panel(book(), requests.bind(), context); });
  }

  static std::vector<std::string> column(Account_sheet_table const& table, long c)
  {
    std::vector<std::string> texts;
    for (long r = 0; r < table.rows(); ++r) texts.push_back(u8string_to_string(table.get_canonical(r, c, true)));
    return texts;
  }

  // Contexts outlive the windows, as the main window's outlive its views: a
  // field that loses the focus when its window goes still tells its view.
  Account_sheet_panel_context& new_context() { return contexts.emplace_back(); }

  Requests requests;
  // A deque, because emplace_back leaves references to earlier elements valid; a vector could move
  // a context that an open panel still uses.
  std::deque<Account_sheet_panel_context> contexts;
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(Account_sheet_panel_test, OpensOnTheRememberedSheetOrOnTheFirstProperAccount)
{
  auto& first_visit = new_context();
  auto& fresh = sheet(first_visit);
  // Opening takes the first proper account even if it has no entries, while plus and minus pass
  // over such accounts. So 1005 is shown here with no rows.
  EXPECT_EQ(text_of(*fresh.account_input()), "1005");
  EXPECT_EQ(label_of(fresh.account_name()), "Rabat");
  EXPECT_EQ(text_of(*fresh.from_input()), "2024-01-01");
  EXPECT_EQ(text_of(*fresh.to_input()), "2024-12-31");
  EXPECT_EQ(fresh.get_table()->rows(), 0);
  EXPECT_STREQ(fresh.window()->label(), "Ravnbok - Ravn ApS 2024 - Konto 1005: Rabat");
  EXPECT_EQ(first_visit.account, Account(1005));

  // A total opens on the next proper account; a remembered cursor survives
  // where account and period are the context's own.
  auto& total = new_context();
  total.account = Account(1190);
  total.row = 2;
  EXPECT_EQ(text_of(*sheet(total).account_input()), "5600");
  EXPECT_EQ(total.row, 0);

  auto& remembered = new_context();
  remembered.account = Account(5820);
  remembered.date_from = Simple_date(2024, 2, 1);
  remembered.date_to = Simple_date(2024, 12, 31);
  remembered.row = 2;
  auto& bank = sheet(remembered);
  // Row 2 is voucher 3. The period starts in February, so voucher 1 has no row of its own, and row
  // 0 is the opening row without a voucher number.
  EXPECT_EQ(bank.get_table()->get_cursor_position().row, 2);
  EXPECT_EQ(column(*bank.get_table(), 0), (Texts{"", "2", "3", "4"}));
  EXPECT_EQ(bank.get_table()->get_print_headings(),
            (std::vector<std::u8string>{u8"Konto 5820: Bank", u8"2024-02-01 til 2024-12-31 Ravn ApS 2024"}));
  screenshot(*bank.window(), "bank");
}

TEST_F(Account_sheet_panel_test, PlusAndMinusStepThroughTheAccountsWithEntries)
{
  auto& context = new_context();
  auto& panel = sheet(context);
  auto& window = *panel.window();
  auto const plus = [&] { press_key(window, '+', FL_SHIFT, "+"); };
  auto const minus = [&] { press_key(window, '-', 0, "-"); };

  plus();
  EXPECT_EQ(text_of(*panel.account_input()), "1010");
  EXPECT_EQ(context.account, Account(1010));
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Konto 1010: Salg");
  plus();
  plus();
  EXPECT_EQ(text_of(*panel.account_input()), "5820");
  EXPECT_EQ(panel.get_table()->rows(), 4);
  minus();
  EXPECT_EQ(text_of(*panel.account_input()), "5600");

  // Giro's entry lies after a to-date in January: "+" from the bank keeps it.
  type(*panel.account_input(), u8"5820");
  type(*panel.to_input(), u8"2024-01-31");
  // Only entries up to the to-date count. After the bank, 5830 has its first on February 10 and
  // 6000 on March 10, so nothing is left to step to and the sheet stays instead of wrapping round.
  plus();
  EXPECT_EQ(text_of(*panel.account_input()), "5820");

  // A field naming no account starts at the first account with entries.
  type(*panel.account_input(), u8"99");
  minus();
  EXPECT_EQ(text_of(*panel.account_input()), "1010");

  // A "-" typed into a date field is the field's.
  panel.from_input()->take_focus();
  // The focused field must get the key first, or a date such as 2024-02-01 could not be typed.
  minus();
  EXPECT_EQ(text_of(*panel.account_input()), "1010");
}

TEST_F(Account_sheet_panel_test, ComparingSwitchesToSignedAmountsAndBackAndTheNewGridStillJumps)
{
  auto& context = new_context();
  context.account = Account(5820);
  auto& panel = sheet(context);
  // Debit and credit amounts give nine columns and signed amounts seven; comparing adds one to the
  // seven.
  EXPECT_EQ(panel.get_table()->cols(), 9);

  type(*panel.compare_input(), u8"6000");
  // Entered, not in use: shown in grey, and the grid made anew.
  EXPECT_EQ(panel.compare_input()->text_field().text_input().color(), unsigned(colour::light_grey));
  EXPECT_EQ(label_of(panel.compare_name()), "Moms");
  EXPECT_EQ(panel.get_table()->cols(), 9);

  tick(*panel.compare_check(), true);
  EXPECT_TRUE(panel.signed_check()->value());
  EXPECT_TRUE(context.signed_amounts && context.use_compare_account);
  auto const& table = *panel.get_table();
  ASSERT_EQ(table.cols(), 8);
  // The column shows what the same voucher posts to 6000: nothing in vouchers 1 and 2, 16 in
  // voucher 3 and 20 in voucher 4.
  EXPECT_EQ(column(table, table.get_columns().compare_account_column), (Texts{"", "", "16,00", "20,00"}));
  screenshot(*panel.window(), "compared");

  // This replaces the grid, so the reference taken above must not be used from here on.
  tick(*panel.compare_check(), false);
  EXPECT_FALSE(panel.signed_check()->value());
  EXPECT_FALSE(context.signed_amounts);
  EXPECT_EQ(panel.get_table()->cols(), 9);

  tick(*panel.signed_check(), true);
  EXPECT_EQ(panel.get_table()->cols(), 7);
  // Row 1 is voucher 2, as a sheet from January 1 has no opening row. The grid has been replaced
  // several times by now, so the jump must have been attached to the new one.
  double_click(*panel.get_table(), 1);
  EXPECT_EQ(requests.journal, (std::vector<std::u8string>{u8"2"}));
}

TEST_F(Account_sheet_panel_test, AnInvalidDateEmptiesTheSheetAndEnterBringsItBack)
{
  auto& context = new_context();
  context.account = Account(5820);
  context.row = 3;
  auto& panel = sheet(context);
  auto& window = *panel.window();

  // Without a valid from-date the whole context is reset, account and cursor included, but the
  // account field keeps its text.
  type(*panel.from_input(), u8"");
  EXPECT_EQ(panel.get_table()->rows(), 0);
  EXPECT_FALSE(context.account.is_valid());
  EXPECT_EQ(label_of(panel.account_name()), "");
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Kontokort");

  // Typed without the field telling anyone; Enter reaches the view.
  panel.from_input()->set_value(u8"1.2.2024");
  panel.from_input()->take_focus();
  EXPECT_EQ(press_return(window), 1);
  EXPECT_EQ(text_of(*panel.from_input()), "2024-02-01");
  // The context had lost the account, so 5820 comes from the field again. The four rows are the
  // opening row and vouchers 2, 3 and 4, and the remembered row 3 went with the reset.
  EXPECT_EQ(context.account, Account(5820));
  EXPECT_EQ(panel.get_table()->rows(), 4);
  EXPECT_EQ(panel.get_table()->get_cursor_position().row, 0);

  // The opening row names no voucher: the jumps do nothing there.
  panel.show_transactions_handler();
  double_click(*panel.get_table(), 0);
  // Jumps are posted, so an empty list proves something only after the queue has run.
  pump();
  EXPECT_TRUE(requests.journal.empty());

  panel.get_table()->cursor_to(2, 0);
  panel.show_vouchers_handler();
  // Posted: nothing happens inside the handler itself.
  EXPECT_TRUE(requests.vouchers.empty());
  pump();
  EXPECT_EQ(requests.vouchers, (std::vector<std::u8string>{u8"3"}));
}

TEST_F(Account_sheet_panel_test, TheGridsMenuOffersTheJumpsThenTheCopies)
{
  auto& context = new_context();
  context.account = Account(5820);
  auto& panel = sheet(context);
  auto const menu = panel.get_table()->build_context_menu({}, {});
  std::vector<std::string> labels;
  for (auto const& item : menu.get_items()) labels.push_back(item.label ? item.label : "");
  EXPECT_EQ(labels, (Texts{"&Vis samhørende posteringer", "Vis &bilagsfiler", "Kopiér", "Kopiér alt"}));

  Account_sheet_panel_context hidden_context;
  hidden_context.account = Account(5820);
  // This table is given no requests to send, so its menu holds the copies alone. Its context is
  // declared first and so outlives it.
  Invisible_account_sheet_table hidden(book(), hidden_context);
  labels.clear();
  auto const plain = hidden.build_context_menu({}, {});
  for (auto const& item : plain.get_items()) labels.push_back(item.label ? item.label : "");
  EXPECT_EQ(labels, (Texts{"Kopiér", "Kopiér alt"}));
}

TEST_F(Account_sheet_panel_test, PrintsTheSheetUnderItsHeadings)
{
  auto& context = new_context();
  context.account = Account(5820);
  auto& panel = sheet(context);
  test_support::Temp_dir folder;
  auto const file = folder / "bank.pdf";
  // Both answers must be in place before print() is called, because the dialogs come up while it
  // runs.
  when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_return(window); });
  when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  panel.print();
  auto const pages = test_support::pdf_pages(file);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_GE(pages[0].size(), 8u);
  EXPECT_NE(pages[0][0].find("Konto 5820: Bank"), std::string::npos) << pages[0][0];
  EXPECT_NE(pages[0][1].find("2024-01-01 til 2024-12-31 Ravn ApS 2024"), std::string::npos) << pages[0][1];
  // The last line is voucher 4, with the bank's balance after it: 100 - 50 + 64 - 20 = 94.
  EXPECT_NE(pages[0].back().find("Gebyr"), std::string::npos) << pages[0].back();
  EXPECT_NE(pages[0].back().find("94,00"), std::string::npos) << pages[0].back();
}

// A compare account typed and then left by a click on the grid: the field
// reports the change while the grid handles that click, and the grid it
// replaced was deleted under it.
TEST_F(Account_sheet_panel_test, AClickOnTheGridThatEndsAnEditOfTheCompareAccountLeavesAGridThatWorks)
{
  auto& context = new_context();
  context.account = Account(5820);
  context.use_compare_account = context.signed_amounts = true;
  context.compare_account = Account(1010);
  auto& panel = sheet(context);
  auto& input = panel.compare_input()->text_field().text_input();
  input.take_focus();
  input.value("6000");
  // value() clears the changed flag and runs no callback. Without this line the field would have
  // nothing to report when the click takes its focus away.
  input.set_changed();
  click_row(*panel.get_table(), 2);
  pump();
  EXPECT_EQ(context.compare_account, Account(6000));
  EXPECT_EQ(panel.get_table()->cols(), 8);
  // 1010 has amounts in vouchers 1 and 3, 6000 in vouchers 3 and 4, so these texts can only come
  // from a grid made for the new account.
  EXPECT_EQ(column(*panel.get_table(), panel.get_table()->get_columns().compare_account_column),
            (Texts{"", "", "16,00", "20,00"}));
}
