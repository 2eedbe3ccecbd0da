/*
 * Drives the balance report panel through its real widgets: a test opens a panel on a small book,
 * types dates, ticks checks or presses function keys, then reads back grid cells, the window title
 * and the shared settings. Each panel is opened on a Balance_table_context owned by the fixture,
 * where dates, flags and the cursor's account can be checked from outside the panel. Requests to
 * open an account arrive through a callback that only records the number. A layout change gives
 * the panel a new grid, so tests ask get_table() again after one instead of keeping a reference.
 */
#include "ravnbok_gui/reports/balance_panel.hpp"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui/reports/balance_table.hpp"
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"
#include "ravnbok_gui/reports/erst_reporting_table.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/report_view_test.hpp"

using namespace quorix;
using report_test::posting;
using shell_test::shown_text;
using shell_test::text_of;
using shell_test::type;

namespace {

using Account = Account_number;
using Texts = std::vector<std::string>;

// PERSONALE starts the one total that nothing reaches; the accounts map to
// lines of the installed ERST chart, all but Løn, which has no entries.
Layout chart(std::string const& bank_erst = "6480")
{
  // Only Bank's ERST number varies. The default suits an asset, while the F11 test passes 1010, an
  // income line, to get the mapping refused.
  return report_test::chart("1000;RESULTAT;t\n"
                            "1100;Salg;i;;;;;1010\n"
                            "1190;Omsætning i alt;si;;;1000\n"
                            "1200;PERSONALE;t\n"
                            "1210;Løn;o\n"
                            "1290;Personale i alt;so;;;1200\n"
                            "5000;BALANCE;t\n"
                            "5310;Bank;a;;;;;" +
                            bank_erst +
                            "\n"
                            "6000;PASSIVER;t\n"
                            "6310;Moms;p;;;;;7680\n"
                            "6390;Passiver i alt;sp;;;6000\n");
}

// Each voucher sums to zero: -1.000,40 - 250,10 + 1.250,50 and -100,00 + 100,00. Over the year
// Salg ends at -1.100,40, Moms at -250,10 and Bank at 1.350,50, figures the tests below expect.
// The gap between February and November lets a to-date in the middle separate the two vouchers.
std::vector<Accounting_entry> postings()
{
  return {posting("1", "2024-02-01", "1100", "-1.000,40"), posting("1", "2024-02-01", "6310", "-250,10"),
          posting("1", "2024-02-01", "5310", "1.250,50"),  posting("2", "2024-11-01", "1100", "-100,00"),
          posting("2", "2024-11-01", "5310", "100,00")};
}

Book const& book()
{
  // Built on first use and then shared, so the tests must leave it unchanged; being static, it
  // also outlives the windows that show it.
  static Book const b = report_test::book_of(chart(), postings());
  return b;
}

// Stands in for the main window by noting which accounts a panel asks to open, in the order asked.
struct Requests {
  std::vector<long long> accounts;

  // The callback captures this, so the object must neither move nor die while a panel can still
  // call it; as a fixture member it meets both conditions.
  Balance_requests bind()
  {
    return {[this](Account_number account) { accounts.push_back(account.get_value()); }};
  }
};

class Balance_panel_test : public report_view_test::Report_view_test {
protected:
  void SetUp() override
  {
    // The base fixture is set up first. The ERST chart is then read from the resource folder,
    // since the F11 report and its mapping check look up the accounts' ERST numbers there.
    Report_view_test::SetUp();
    ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  }

  Balance_panel& report(Book const& shown = book())
  {
    // A deque keeps references to its elements valid when more are added at the end. The F11 test
    // opens a second panel while the first still uses its context, which a growing vector could
    // have moved.
    auto& context = contexts.emplace_back();
    return view<Balance_panel>([&] { return new Balance_panel(shown, requests.bind(), context); });
  }

  // Reads one column from top to bottom in display order; blank lines and cells without an amount
  // come out as empty strings, so a comparison also pins where they stand.
  static Texts column(Balance_table const& table, long c)
  {
    Texts texts;
    for (long r = 0; r < table.rows(); ++r) texts.push_back(u8string_to_string(table.get_canonical(r, c, true)));
    return texts;
  }

  // Looks the account up by the text in the first column and gives -1 when no row shows it. Totals
  // have "*" there and headings nothing, so neither can be found this way.
  static long row_of(Balance_table const& table, std::string const& account)
  {
    for (long r = 0; r < table.rows(); ++r)
      if (u8string_to_string(table.get_canonical(r, 0, true)) == account) return r;
    return -1;
  }

  Requests requests;
  // They outlive the windows, as the main window's context outlives a view.
  std::deque<Balance_table_context> contexts;
};

}  // namespace

TEST_F(Balance_panel_test, OpensOnTheWholeYearWithBlankLinesAfterTotalsAndEveryOtherFlagOff)
{
  auto& panel = report();
  EXPECT_EQ(text_of(*panel.from_input()), "2024-01-01");
  EXPECT_EQ(text_of(*panel.to_input()), "2024-12-31");
  EXPECT_TRUE(panel.blank_line_check()->value());
  EXPECT_FALSE(panel.show_all_check()->value() || panel.hide_text_and_sum_check()->value() ||
               panel.signed_check()->value() || panel.hide_movement_check()->value());
  EXPECT_STREQ(panel.window()->label(),
               "Ravnbok - Ravn ApS 2024 - Resultat og balance for perioden 2024-01-01 til 2024-12-31");
  auto const& table = *panel.get_table();
  // Number and name, then a debit and credit pair for the movement and another for the balance.
  // Hiding the movement leaves four columns, and signed amounts merge the remaining pair into one,
  // giving three.
  EXPECT_EQ(table.cols(), 6);
  // PERSONALE goes with its total, which nothing reaches.
  EXPECT_EQ(column(table, 1), (Texts{"RESULTAT", "Salg", "Omsætning i alt", "", "BALANCE", "Bank", "PASSIVER", "Moms",
                                     "Passiver i alt", ""}));
  EXPECT_EQ(column(table, 0), (Texts{"", "1100", "*", "", "", "5310", "", "6310", "*", ""}));
  // The last column is the credit side of the balance. Salg shows 1.000,40 + 100,00 = 1.100,40
  // without a sign, and Bank is empty here because its balance is a debit.
  EXPECT_EQ(column(table, 5), (Texts{"", "1.100,40", "1.100,40", "", "", "", "", "250,10", "250,10", ""}));
  EXPECT_EQ(table.get_print_headings(),
            (std::vector<std::u8string>{u8"Resultat og balance for perioden 2024-01-01 til 2024-12-31",
                                        u8"Ravn ApS 2024"}));
  screenshot(*panel.window(), "whole-year");
}

TEST_F(Balance_panel_test, AnInvalidDateKeepsTheReportAndAnyOrderOfValidDatesIsTaken)
{
  auto& panel = report();
  auto const& context = contexts.back();
  // Copied before typing, so the later comparison is with the old cells and not with whatever the
  // grid shows by then.
  auto const before = column(*panel.get_table(), 4);
  // Well formed, but no such day: February 2024 ends on the 29th. Neither the grid nor the date in
  // the context may change.
  type(*panel.from_input(), u8"2024-02-30");
  EXPECT_EQ(column(*panel.get_table(), 4), before);
  EXPECT_EQ(context.date_from, Simple_date(2024, 1, 1));

  // From after to: no movement, balances at the to-date.
  type(*panel.from_input(), u8"2024-12-01");
  type(*panel.to_input(), u8"2024-06-30");
  auto const& table = *panel.get_table();
  auto const bank = row_of(table, "5310");
  ASSERT_GE(bank, 0);
  EXPECT_EQ(u8string_to_string(table.get_canonical(bank, 2, true)), "");
  // Only the February voucher lies on or before 30 June, so Bank stands at 1.250,50; the 100,00
  // from November is left out even though the from-date is in December.
  EXPECT_EQ(u8string_to_string(table.get_canonical(bank, 4, true)), "1.250,50");
  EXPECT_STREQ(panel.window()->label(),
               "Ravnbok - Ravn ApS 2024 - Resultat og balance for perioden 2024-12-01 til 2024-06-30");
}

TEST_F(Balance_panel_test, ALayoutChangeMakesANewGridThatKeepsTheCursorOnItsAccount)
{
  auto& panel = report();
  auto& context = contexts.back();
  // The click must reach the context as an account number, because a row index would mean nothing
  // in a grid with other rows.
  click_row(*panel.get_table(), row_of(*panel.get_table(), "6310"));
  EXPECT_EQ(context.cursor_account, Account(6310));

  tick(*panel.hide_movement_check(), true);
  ASSERT_EQ(panel.get_table()->cols(), 4);
  // Both sides are read from the new grid: the cursor's row there has to be the row where 6310 now
  // stands.
  EXPECT_EQ(panel.get_table()->get_cursor_position().row, row_of(*panel.get_table(), "6310"));
  tick(*panel.signed_check(), true);
  EXPECT_EQ(panel.get_table()->cols(), 3);
  EXPECT_EQ(panel.get_table()->get_cursor_position().row, row_of(*panel.get_table(), "6310"));
  // The new grid still opens the account on a double click.
  double_click(*panel.get_table(), row_of(*panel.get_table(), "5310"));
  EXPECT_EQ(requests.accounts, (std::vector<long long>{5310}));
}

TEST_F(Balance_panel_test, ShowAccountActsOnAccountRowsOnly)
{
  auto& panel = report();
  auto& table = *panel.get_table();
  // Builds the menu afresh from the current selection on each call, so the same lambda serves
  // before and after the cursor moves. An item without a label gives an empty text, as a string
  // cannot be made from a null pointer.
  auto const labels = [&table] {
    Texts texts;
    auto const menu = table.build_context_menu({}, table.get_selected_area());
    for (auto const& item : menu.get_items()) texts.push_back(item.label ? item.label : "");
    return texts;
  };
  click_row(table, 2);  // Omsætning i alt
  panel.show_account_handler();
  // Requests are posted and not called directly, so the queue must be run before an empty list
  // proves that the total row asked for nothing.
  pump();
  EXPECT_TRUE(requests.accounts.empty());
  EXPECT_EQ(labels(), (Texts{"Kopiér", "Kopiér alt"}));

  // Row 1 is Salg, below the heading RESULTAT in row 0, so the menu gains the entry that opens the
  // account.
  click_row(table, 1);
  EXPECT_EQ(labels(), (Texts{"Vis &konto", "Kopiér", "Kopiér alt"}));
  panel.show_account_handler();
  // Posted: the main window replaces the view after the handler.
  EXPECT_TRUE(requests.accounts.empty());
  pump();
  EXPECT_EQ(requests.accounts, (std::vector<long long>{1100}));
}

TEST_F(Balance_panel_test, F12SetsTheAuditorsFlagsAndCopiesTheBalancesOfEveryAccount)
{
  auto& panel = report();
  press_key(*panel.window(), FL_F + 12);
  EXPECT_TRUE(panel.show_all_check()->value() && panel.signed_check()->value() &&
              panel.hide_movement_check()->value() && panel.hide_text_and_sum_check()->value());
  EXPECT_FALSE(panel.blank_line_check()->value());
  // What F12 puts on the clipboard; the end-to-end test reads it there, on
  // a display of its own.
  EXPECT_EQ(u8string_to_string(panel.get_table()->copy_all()),
            "\"konto\"\t\"kontonavn\"\t\"saldo\"\n"
            "\"1100\"\t\"Salg\"\t\"-1.100,40\"\n"
            "\"1210\"\t\"Løn\"\t\n"
            "\"5310\"\t\"Bank\"\t\"1.350,50\"\n"
            "\"6310\"\t\"Moms\"\t\"-250,10\"\n");
  auto const& context = contexts.back();
  // The checks and the context must agree, since the context is what a later refresh works from.
  EXPECT_TRUE(context.show_all_accounts && context.hide_movement && !context.blank_line_after_sum_accounts);

  // The next refresh keeps the setting.
  tick(*panel.hide_text_and_sum_check(), false);
  EXPECT_TRUE(panel.show_all_check()->value() && context.hide_movement && context.signed_amounts);
}

TEST_F(Balance_panel_test, F11ShowsTheERSTReportAfterTheWarningOrEveryWrongMapping)
{
  auto& panel = report();
  std::string question;
  // The answer is set up before the key is pressed, because the dialogue opens and closes within
  // press_key. What the box said is copied out while it still exists.
  when_shown("Ravnbok", [&](Fl_Window& box) {
    question = shown_text(box);
    press_return(box);  // "Nej, fortryd"
  });
  press_key(*panel.window(), FL_F + 11);
  EXPECT_EQ(question,
            "Hvis du opretter en indberetningsfil skal du være helt sikker på,\n"
            "at sammenhængen mellem konti i din kontoplan og ERST-kontoplanen\n"
            "er rigtigt opsat.\n\n"
            "Gennemse omhyggeligt oversigten! Hvis sammenhængen mellem dine konti\n"
            "og ERST-konti ikke er rigtig, så ret ERST-kontonumre i kontoplanen.\n\n");

  // Both start out empty, so they only pass the checks below if the report window really opened
  // and its handler ran.
  std::string title;
  long rows = 0;
  // Answering with 2 goes on to the report, where Return in the first round cancelled it.
  when_shown("Ravnbok", [](Fl_Window& box) { dynamic_cast<Choice_dialogue&>(box).done(2); });
  when_shown("Ravnbok - Ravn ApS 2024 - ERST format for perioden 2024-01-01 til 2024-12-31", [&](Fl_Window& window) {
    title = window.label();
    rows = dynamic_cast<ERST_report_dialogue&>(window).get_table()->rows();
    press_escape(window);
  });
  press_key(*panel.window(), FL_F + 11);
  EXPECT_FALSE(title.empty());
  // Three lines with one account each, and the rounding line.
  EXPECT_EQ(rows, 7);

  // Static so that the book outlasts the test body, as the panel built on it is still open when
  // the body ends.
  static Book const wrong = report_test::book_of(chart("1010"), postings());
  auto& refused = report(wrong);
  std::string alert_text;
  when_shown("ERST-oversigt kan ikke genereres", [&](Fl_Window& box) {
    alert_text = shown_text(box);
    press_return(box);
  });
  // No answer is prepared for the warning this time: a wrong mapping brings up the alert instead
  // of the question. Bank is an asset, and 1010 is not an asset line.
  press_key(*refused.window(), FL_F + 11);
  EXPECT_EQ(alert_text, "Konto 5310 henviser til ERST-konto 1010, der ikke er en aktivkonto.\n");
}
