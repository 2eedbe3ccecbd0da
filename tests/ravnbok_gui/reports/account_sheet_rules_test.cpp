#include "ravnbok_gui/reports/account_sheet_rules.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/sheet_test_chart.hpp"

using namespace quorix;
using report_test::posting;

namespace {

using Account = Account_number;

// 1005, 1100, 5810 and 6100 have no entries; Giro's only entry lies in
// November, Opsparing's in February; the debtor account has invoice F12.
Book const& book()
{
  static Book const b = report_test::book_of(
      report_test::sheet_chart(),
      {
          posting("1", "2024-01-10", "1010", "-100,00"), posting("1", "2024-01-10", "5820", "100,00"),
          posting("2", "2024-02-10", "5840", "50,00"), posting("2", "2024-02-10", "5820", "-50,00"),
          posting("3", "2024-11-01", "5830", "30,00"), posting("3", "2024-11-01", "5820", "-30,00"),
          posting("F12", "2024-06-01", "F12", "125,00"), posting("F12", "2024-06-01", "1010", "-100,00"),
          posting("F12", "2024-06-01", "6000", "-25,00"),
      },
      {true, Account(5600), Invoice_number(13)});
  return b;
}

Simple_date date(std::string const& text) { return Simple_date(text, Simple_date::nothrow); }

Account_sheet_panel_context sheet(long long account, std::string const& from, std::string const& to)
{
  Account_sheet_panel_context context;
  context.account = Account(account);
  context.date_from = date(from);
  context.date_to = date(to);
  return context;
}

}  // namespace

TEST(Account_sheet_rules, AFirstVisitGetsThePeriodUpToTodayAndAProperAccount)
{
  struct Case {
    long long account;
    char const* today;
    long long shown;
    char const* to;
  };
  Case const cases[] = {
      {0, "2026-03-01", 1005, "2024-12-31"},     // no account, today after the book's year
      {0, "2024-05-17", 1005, "2024-05-17"},     // today inside the year
      {1000, "2024-05-17", 1005, "2024-05-17"},  // a heading
      {1190, "2024-05-17", 5600, "2024-05-17"},  // a total
      {5820, "2024-05-17", 5820, "2024-05-17"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.account);
    auto const context = with_sheet_defaults(sheet(c.account, "", ""), book(), date(c.today));
    EXPECT_EQ(context.account, Account(c.shown));
    EXPECT_EQ(context.date_from, date("2024-01-01"));
    EXPECT_EQ(context.date_to, date(c.to));
  }
  // A remembered period stays.
  auto const remembered = with_sheet_defaults(sheet(5820, "2024-03-01", "2024-03-31"), book(), date("2026-01-01"));
  EXPECT_EQ(remembered.date_from, date("2024-03-01"));
  EXPECT_EQ(remembered.date_to, date("2024-03-31"));
}

TEST(Account_sheet_rules, ComparingForcesSignedAmountsAndGivesTheSettingBackAfterwards)
{
  auto plain = sheet(5820, "2024-01-01", "2024-12-31");
  Account_sheet_controls controls{Account(5820), date("2024-01-01"), date("2024-12-31"), true, Account(1010), false};

  // Switched on: signed, and the setting it replaced remembered.
  auto on = read_sheet_controls(plain, controls);
  EXPECT_TRUE(on.context.use_compare_account && on.context.signed_amounts && on.signed_box);
  EXPECT_FALSE(on.context.signed_amounts_before_compare);
  EXPECT_FALSE(on.compare_account_unused);

  // Switched off: the box's tick is overruled by the remembered setting.
  controls.compare = false;
  controls.signed_amounts = true;
  auto off = read_sheet_controls(on.context, controls);
  EXPECT_FALSE(off.context.signed_amounts || off.signed_box || off.context.use_compare_account);
  EXPECT_TRUE(off.compare_account_unused);

  // Off and staying off: the box decides.
  auto const again = read_sheet_controls(off.context, controls);
  EXPECT_TRUE(again.context.signed_amounts && again.signed_box);

  // A signed sheet compared and released stays signed.
  controls.compare = true;
  auto const signed_on = read_sheet_controls(again.context, controls);
  EXPECT_TRUE(signed_on.context.signed_amounts_before_compare);
  controls.compare = false;
  controls.signed_amounts = false;
  EXPECT_TRUE(read_sheet_controls(signed_on.context, controls).context.signed_amounts);
}

TEST(Account_sheet_rules, TheCursorStaysOnlyOnTheSameSheetAndMissingInputResetsEverything)
{
  auto previous = sheet(5820, "2024-01-01", "2024-12-31");
  previous.row = 3;
  previous.column = 4;
  Account_sheet_controls controls{Account(5820), date("2024-01-01"), date("2024-12-31"), false, {}, false};
  auto const same = read_sheet_controls(previous, controls).context;
  EXPECT_EQ(same.row, 3);
  EXPECT_EQ(same.column, 4);

  controls.date_to = date("2024-06-30");
  auto const other_period = read_sheet_controls(previous, controls).context;
  EXPECT_EQ(other_period.row, 0);
  EXPECT_EQ(other_period.column, 0);

  controls.compare = true;
  controls.compare_account = Account(1010);
  controls.date_from = Simple_date();
  auto const reset = read_sheet_controls(previous, controls);
  EXPECT_FALSE(reset.context.account.is_valid() || reset.context.date_from.is_valid() ||
               reset.context.date_to.is_valid() || reset.context.use_compare_account ||
               reset.context.signed_amounts || reset.context.compare_account.is_valid());
  EXPECT_EQ(reset.context.row, 0);
  // The box still shows the setting the controls asked for.
  EXPECT_TRUE(reset.signed_box);
}

TEST(Account_sheet_rules, StepsGoToAccountsWithEntriesUpToTheEndDateAndNeverWrap)
{
  auto const to = date("2024-10-31");
  struct Case {
    long long shown;
    long long field;  // 0: the field names no account
    bool forward;
    long long expected;
  };
  Case const cases[] = {
      {1010, 1010, true, 5600},   // the total and the empty expense are skipped
      {5600, 5600, true, 5820},   // the empty cash account is skipped
      {5820, 5820, true, 5840},   // Giro's entry lies after the end date
      {5840, 5840, true, 6000},   // Opsparing's lies before the period: not skipped
      {6000, 6000, true, 6000},   // the last with entries stays
      {5820, 5820, false, 5600},
      {1010, 1010, false, 1010},  // the first with entries stays
      {5820, 0, true, 1010},      // an empty field: the first with entries
      {5820, 0, false, 1010},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << (c.forward ? " +" : " -"));
    EXPECT_EQ(stepped_account(book(), Account(c.shown), Account(c.field), to, c.forward), Account(c.expected));
  }
  // Nothing has entries before January 10: the first proper account.
  EXPECT_EQ(first_relevant_account(book(), date("2024-01-05")), Account(1005));
  EXPECT_EQ(stepped_account(book(), Account(1005), Account(), date("2024-01-05"), true), Account(1005));
  // A sheet without a to-date has no bound.
  EXPECT_EQ(stepped_account(book(), Account(), Account(), Simple_date(), true), Account(1010));
  EXPECT_EQ(stepped_account(book(), Account(), Account(5820), Simple_date(), true), Account(5830));
  EXPECT_EQ(next_relevant_account(book(), Account(6000), to), Account(6100));
  EXPECT_EQ(previous_relevant_account(book(), Account(1010), to), Account(1005));
}

TEST(Account_sheet_rules, ARangePrintsTheAccountsWithEntriesInNumberOrder)
{
  auto const print = [](long long from, long long to) {
    std::vector<long long> numbers;
    for (auto const& account : accounts_to_print(book(), Account(from), Account(to)))
      numbers.push_back(account.get_value());
    return numbers;
  };
  using Numbers = std::vector<long long>;
  EXPECT_EQ(print(1005, 6100), (Numbers{1010, 5600, 5820, 5830, 5840, 6000}));
  EXPECT_EQ(print(5820, 5830), (Numbers{5820, 5830}));
  EXPECT_EQ(print(6000, 1005), Numbers{});
  // An invalid bound counts as 0.
  EXPECT_EQ(print(0, 5600), (Numbers{1010, 5600}));
  EXPECT_EQ(print(1005, 0), Numbers{});
}

TEST(Account_sheet_rules, TitlesAndPrintHeadings)
{
  auto const& layout = book().cget_layout();
  EXPECT_EQ(account_sheet_window_title(u8"Ravn ApS 2024", layout.get_account_description(Account(5820))),
            u8"Ravnbok - Ravn ApS 2024 - Konto 5820: Bank");
  EXPECT_EQ(account_sheet_window_title(u8"Ravn ApS 2024", layout.get_account_description(Account(1190))),
            u8"Ravnbok - Ravn ApS 2024 - Kontokort");
  EXPECT_EQ(account_sheet_window_title(u8"Ravn ApS 2024", Account_description()),
            u8"Ravnbok - Ravn ApS 2024 - Kontokort");
  EXPECT_EQ(account_sheet_print_headings(layout.get_account_description(Account(5820)), date("2024-01-01"),
                                         date("2024-06-30"), u8"Ravn ApS 2024"),
            (std::vector<std::u8string>{u8"Konto 5820: Bank", u8"2024-01-01 til 2024-06-30 Ravn ApS 2024"}));
}
