#include "ravnbok_gui/reports/erst_report_model.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/erst_test_chart.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using report_test::erst_chart;
using report_test::posting;

namespace {

using Account = Account_number;
using ERST_number = ERST_layout::ERST_number;

// The name is derived from the number, 5820 giving "Konto 5820", and the last argument is the ERST
// line the account maps to.
Account_description account(long long number, Account_type type, long long erst)
{
  return Account_description(Account(number), u8"Konto " + string_to_u8string(std::to_string(number)), type,
                             std::vector<std::u8string>{}, u8"", {}, false, ERST_number(erst));
}

// Keeps only the rounded balance of each line; exact balances and sources are checked separately
// where they matter.
std::map<long long, std::string> rounded(ERST_records const& records)
{
  std::map<long long, std::string> values;
  for (auto const& [number, record] : records) values[number.get_value()] = record.rounded_balance.to_string();
  return values;
}

// The eighth field is the ERST number. 1100 and 1200 leave it out, which is accepted as long as
// they have no balance to report at the end date.
Layout book_chart()
{
  return report_test::chart("1010;Salg;i;;;;;1010\n"
                            "1100;Varekøb;o\n"
                            "1200;Andet salg;i\n"
                            "5820;Bank;a;;;;;5100\n"
                            "6000;Moms;p;;;;;6600\n"
                            "6100;Gæld;p;;;;;6610\n");
}

}  // namespace

TEST(ERST_report, RoundsEachLineHalfAwayFromZeroAndBalancesOnTheRoundingLine)
{
  // The lines round to -13, 0, 1, 13 and -1, which add up to 0, so the rounding line is 0 as well.
  // Rounding to even would give -12 and 12 for the two halves.
  ERST_report report(erst_chart());
  report.add_source(account(1010, Account_type::income, 1010), Money(u8"-12,50"));
  report.add_source(account(1610, Account_type::expense, 1610), Money(u8"0,49"));
  report.add_source(account(5820, Account_type::asset, 5100), Money(u8"0,30"));
  report.add_source(account(5830, Account_type::asset, 5100), Money(u8"0,30"));
  report.add_source(account(6000, Account_type::liability, 6600), Money(u8"12,50"));
  report.add_source(account(6100, Account_type::liability, 6610), Money(u8"-1,09"));
  auto const records = report.get_account_records();
  // Two accounts on one line: the sum is rounded, not each balance.
  EXPECT_EQ(rounded(records), (std::map<long long, std::string>{{1010, "-13,00"},
                                                               {1610, "0,00"},
                                                               {2720, "0,00"},
                                                               {5100, "1,00"},
                                                               {6600, "13,00"},
                                                               {6610, "-1,00"}}));
  // Both bank accounts stay listed as sources of the line: 0,30 + 0,30 = 0,60 rounds to 1, whereas
  // each rounded alone would give 0.
  EXPECT_EQ(records.at(ERST_number(5100)).sources.size(), 2u);
  EXPECT_EQ(records.at(ERST_number(5100)).balance, Money(u8"0,60"));
  EXPECT_TRUE(records.at(ERST_number(2720)).sources.empty());
  // No account maps to 2720 here, so its exact balance is invalid rather than zero, although its
  // rounded balance is set. The report rows show such a balance as an empty cell.
  EXPECT_FALSE(records.at(ERST_number(2720)).balance.is_valid());
  EXPECT_EQ(records.at(ERST_number(2720)).erst_account.get_account_name(), u8"Øreafrunding/kassedifferencer");

  // Halves of either sign go away from zero: 0,50 to 1, -0,50 to -1 and 7,50 to 8. The sum is 8,
  // so 2720 gets -8; the balances given need not add up to zero.
  ERST_report halves(erst_chart());
  halves.add_source(account(1010, Account_type::income, 1010), Money(u8"0,50"));
  halves.add_source(account(1610, Account_type::expense, 1610), Money(u8"-0,50"));
  halves.add_source(account(5820, Account_type::asset, 5100), Money(u8"7,50"));
  EXPECT_EQ(rounded(halves.get_account_records()),
            (std::map<long long, std::string>{{1010, "1,00"}, {1610, "-1,00"}, {2720, "-8,00"}, {5100, "8,00"}}));
}

TEST(ERST_report, RoundingLineCarriesMinusTheOtherLinesWhateverMapsToIt)
{
  ERST_report report(erst_chart());
  report.add_source(account(1010, Account_type::income, 1010), Money(u8"-100,00"));
  report.add_source(account(2790, Account_type::expense, 2720), Money(u8"3,40"));
  report.add_source(account(5820, Account_type::asset, 5100), Money(u8"90,00"));
  auto const records = report.get_account_records();
  // The other lines give -100 + 90 = -10, hence 10. The 3,40 posted to the line itself is kept as
  // its exact balance but has no part in the rounded one. An integer Money is whole kroner.
  EXPECT_EQ(records.at(ERST_number(2720)).rounded_balance, Money(10));
  EXPECT_EQ(records.at(ERST_number(2720)).balance, Money(u8"3,40"));

  // A report without any sources still has the rounding line, at zero.
  EXPECT_EQ(rounded(ERST_report(erst_chart()).get_account_records()),
            (std::map<long long, std::string>{{2720, "0,00"}}));
}

TEST(ERST_report, WrongMappingsAddNothing)
{
  ERST_report report(erst_chart());
  EXPECT_THROW_MSG(report.add_source(account(5820, Account_type::asset, 1010), Money(1)), std::runtime_error,
                   "Konto 5820 henviser til ERST-konto 1010, der ikke er en aktivkonto.");
  EXPECT_EQ(rounded(report.get_account_records()), (std::map<long long, std::string>{{2720, "0,00"}}));
}

TEST(ERST_report_records, BalancesAtTheEndDateOfEveryMappedAccount)
{
  auto const book = report_test::book_of(
      book_chart(), {
                        posting("1", "2024-03-01", "1010", "-1000,40"), posting("1", "2024-03-01", "5820", "1250,50"),
                        posting("1", "2024-03-01", "6000", "-250,10"),
                        // After the end date: counted nowhere, and 1200 needs no mapping.
                        posting("2", "2024-12-30", "1200", "-7,00"), posting("2", "2024-12-30", "5820", "7,00"),
                    });
  // The end date is 1 December, which keeps the vouchers of 30 December out. The exact balances
  // add up to zero, but -1000 + 1251 - 250 = 1, so the rounding line becomes -1.
  auto const records = erst_report_records(book, Simple_date(2024, 1, 1), Simple_date(2024, 12, 1), erst_chart());
  EXPECT_EQ(rounded(records), (std::map<long long, std::string>{
                                  {1010, "-1.000,00"}, {2720, "-1,00"}, {5100, "1.251,00"}, {6600, "-250,00"}}));

  std::vector<std::vector<std::u8string>> rows;
  // Source accounts come before the line they add up to, with the ERST cells empty. The line
  // itself has the exact sum in the fifth cell and the rounded amount in the sixth. Only the text
  // is compared, not the other properties of a cell.
  for (auto const& row : erst_report_rows(records)) {
    rows.emplace_back();
    for (auto const& cell : row) rows.back().push_back(cell.text);
  }
  EXPECT_EQ(rows, (std::vector<std::vector<std::u8string>>{
                      {u8"", u8"", u8"1010", u8"Salg", u8"-1.000,40", u8""},
                      {u8"1010", u8"Salg af varer og ydelser", u8"", u8"", u8"-1.000,40", u8"-1000"},
                      {u8"2720", u8"Øreafrunding/kassedifferencer", u8"", u8"", u8"", u8"-1"},
                      {u8"", u8"", u8"5820", u8"Bank", u8"1.250,50", u8""},
                      {u8"5100", u8"Bankindestående", u8"", u8"", u8"1.250,50", u8"1251"},
                      {u8"", u8"", u8"6000", u8"Moms", u8"-250,10", u8""},
                      {u8"6600", u8"Skyldig moms", u8"", u8"", u8"-250,10", u8"-250"},
                  }));
  EXPECT_EQ(erst_report_columns().size(), 6u);
  // The last column, index 5, holds the rounded balance; the column count has to match the six
  // cells of each row above.
  EXPECT_EQ(erst_report_columns()[5], (Column_format{u8"ERST", u8"saldo", Column_alignment::right, 14}));
}

TEST(ERST_report_records, EveryRefusalIsCollectedInOneMessage)
{
  // Each account is refused for a reason of its own: a heading line, no ERST number, a line of the
  // wrong kind, and a number that is not in the chart.
  auto const book = report_test::book_of(
      report_test::chart("1010;Salg;i;;;;;1000\n"
                         "1100;Varekøb;o\n"
                         "5820;Bank;a;;;;;1010\n"
                         "6000;Moms;p;;;;;9999\n"),
      {posting("1", "2024-03-01", "1010", "-10,00"), posting("1", "2024-03-01", "1100", "4,00"),
       posting("1", "2024-03-01", "5820", "5,00"), posting("1", "2024-03-01", "6000", "1,00")});
  // The whole text is compared, so the messages must come in account order, each ended by a
  // newline. The first refusal may not stop the pass over the remaining accounts.
  EXPECT_THROW_MSG(erst_report_records(book, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), erst_chart()),
                   std::runtime_error,
                   "Konto 1010 henviser til ERST-konto 1000, der er markeret som 'Overskrift'\n"
                   "Konto 1100: ingen ERST-konto angivet\n"
                   "Konto 5820 henviser til ERST-konto 1010, der ikke er en aktivkonto.\n"
                   "Konto 6000 henviser til ERST-konto 9999, der ikke findes i ERST_kontoplanen\n");
  // Nothing up to the end date: nothing to map.
  EXPECT_EQ(rounded(erst_report_records(book, Simple_date(2024, 1, 1), Simple_date(2024, 2, 1), erst_chart())),
            (std::map<long long, std::string>{{2720, "0,00"}}));
}

TEST(ERST_report, TitleAndWholeKroner)
{
  EXPECT_EQ(erst_report_title(u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31)),
            u8"Ravnbok - Ravn ApS 2024 - ERST format for perioden 2024-01-01 til 2024-12-31");
  // The amount is rounded first and then written without decimals or a thousands separator:
  // -1234,50 becomes -1235, and 1234567 has no dots, unlike Money's own to_string.
  EXPECT_EQ(whole_kroner(Money(u8"-1234,50").round()), u8"-1235");
  EXPECT_EQ(whole_kroner(Money(u8"0,49").round()), u8"0");
  EXPECT_EQ(whole_kroner(Money(1234567)), u8"1234567");
}
