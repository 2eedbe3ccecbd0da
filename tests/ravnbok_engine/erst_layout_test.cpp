/*
 * Checks how the ERST standard chart is read from semicolon-separated lines, how its lines are
 * classed, and how a company's own accounts may refer to them. The lines with the texts AKTIVER
 * and PASSIVER divide the chart, and a line's place between them decides its class. Small charts
 * in strings give the single rules and error messages, while the chart in the resources folder
 * gives totals and number ranges. The last test covers the chart shared through read() and get(),
 * which a failed reading must leave as it was.
 */
#include "ravnbok_engine/erst_layout.hpp"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/layout.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Number = ERST_number;

// One normal line before AKTIVER, one between the headings and two after PASSIVER give each class
// a member. The rounding account is found by its text, not by its number.
std::string const small_chart =
    "1;;Nettoomsætning\n"
    "100;Overskrift;AKTIVER\n"
    "200;;Bank\n"
    "300;Overskrift;PASSIVER\n"
    "400;;Gæld\n"
    "500;;Øreafrunding/kassedifferencer\n";

ERST_layout read(std::string const& text)
{
  std::istringstream in(text);
  return ERST_layout(in);
}

// Returns the message of a failed reading. "(read)" stands for a reading that succeeded, so a case
// that wrongly passes shows up as a mismatch. Exceptions of other types are let through and fail
// the test.
std::string read_error(std::string const& text)
{
  try {
    read(text);
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(read)";
}

std::filesystem::path const public_chart = std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv";

}  // namespace

TEST(ERST_layout, LinesFallIntoClassesByTheirPlace)
{
  auto const chart = read(small_chart);
  EXPECT_EQ(chart.get_rounding_errors_account().get_value(), 500);
  EXPECT_EQ(chart.cget_account_descriptions().size(), 6u);
  // Columns: operating, asset, liability.
  struct Case {
    long long number;
    char const* classes;
  };
  // The headings 100 and 300 belong to no class. Number 2 is not in the chart: asking for it does
  // not throw, and what comes back belongs to no class either.
  Case const cases[] = {{1, "100"}, {100, "000"}, {200, "010"}, {300, "000"}, {400, "001"}, {500, "001"}, {2, "000"}};
  for (auto const& c : cases) {
    auto const line = chart.get_account_description(Number(c.number));
    std::string const classes{chart.is_operating_account(line) ? '1' : '0', chart.is_asset_account(line) ? '1' : '0',
                              chart.is_liability_account(line) ? '1' : '0'};
    EXPECT_EQ(classes, c.classes) << c.number;
  }
}

TEST(ERST_layout, MappingMustFitTheAccountType)
{
  auto const chart = read(small_chart);
  struct Case {
    Account_type type;
    long long erst;
    std::string ending;
  };
  Case const cases[] = {
      {Account_type::income, 1, ""},
      {Account_type::expense, 1, ""},
      {Account_type::asset, 200, ""},
      {Account_type::liability, 500, ""},
      {Account_type::sum_asset, 200, ""},
      {Account_type::text, 400, ""},
      {Account_type::income, 0, ""},
      {Account_type::asset, 1, ", der ikke er en aktivkonto."},
      {Account_type::liability, 200, ", der ikke er en passivkonto."},
      {Account_type::income, 400, ", der ikke er en driftkonto."},
      {Account_type::expense, 100, ", der er markeret som 'Overskrift'"},
      {Account_type::asset, 9999, ", der ikke findes i ERST_kontoplanen"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.erst);
    auto const check = [&] { chart.check_ERST_mapping(Account_number(1234), c.type, Number(c.erst)); };
    if (c.ending.empty())
      EXPECT_NO_THROW(check());
    else
      EXPECT_THROW_MSG(check(), std::runtime_error,
                       "Konto 1234 henviser til ERST-konto " + std::to_string(c.erst) + c.ending);
  }

  // Before the standard chart is read every mapping is unknown.
  EXPECT_THROW_MSG(ERST_layout().check_ERST_mapping(Account_number(1), Account_type::income, Number(1)),
                   std::runtime_error, "Konto 1 henviser til ERST-konto 1, der ikke findes i ERST_kontoplanen");
}

TEST(ERST_layout, ChecksEveryAccountOfAChart)
{
  auto const chart = read(small_chart);
  std::istringstream text(
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo;ERST\n"
      "1000;Salg;i;;;;;1\n1500;Sum;si;;;1000\n58000;Bank;a;;;;;200\n86000;Gæld;p;;;;;1\n");
  Layout const layout(text);
  EXPECT_THROW_MSG(chart.check_ERST_mappings(layout), std::runtime_error,
                   "Konto 86000 henviser til ERST-konto 1, der ikke er en passivkonto.");
  // Passes by not throwing: taken alone, the bank account's mapping to 200 is good.
  chart.check_ERST_mapping(layout.get_account_description(Account_number(58000)));
}

TEST(ERST_layout, ReadingRefusesBadLines)
{
  struct Case {
    std::string text;
    std::string message;
  };
  Case const cases[] = {
      {small_chart + "600;;AKTIVER\n",
       "Fejl ved behandling af linie 7 af ERST kontoplan: 'AKTIVER' er allerede defineret - konto 100"},
      {"1;;Salg\n1;;Mere salg\n", "Fejl ved behandling af linie 2 af ERST kontoplan: kontonummer er ude af sekvens"},
      {"2;;Salg\n1;;Mere salg\n", "Fejl ved behandling af linie 2 af ERST kontoplan: kontonummer er ude af sekvens"},
      {"1;;Salg\n;x;Mere salg\n", "Fejl ved behandling af linie 2 af ERST kontoplan: Ugyldigt kontonummer"},
      {"1;;Salg\nabc;;Mere salg\n",
       "Fejl ved behandling af linie 2 af ERST kontoplan: \"abc\" er ikke et gyldigt ERST-kontonummer"},
      // A blank line is skipped but counted.
      {"1;;Salg\n2;;Køb\n\n2;;Igen\n",
       "Fejl ved behandling af linie 4 af ERST kontoplan: kontonummer er ude af sekvens"},
      {"1;;AKTIVER\n2;;Øreafrunding/kassedifferencer\n", "Problem i ERST kontoplan: 'PASSIVER' ikke fundet"},
      {"1;;Aktiver\n2;;PASSIVER\n", "Problem i ERST kontoplan: 'AKTIVER' ikke fundet"},
      {"1;;AKTIVER\n2;;PASSIVER\n", "Problem i ERST kontoplan: 'Øreafrunding/kassedifferencer' ikke fundet"},
      {"", "Problem i ERST kontoplan: 'AKTIVER' ikke fundet"},
  };
  for (auto const& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

TEST(ERST_layout, FriendlyTexts)
{
  auto const chart = read(small_chart);
  EXPECT_EQ(chart.get_account_description(Number(100)).get_friendly_display_string(), u8"100, Overskrift, AKTIVER");
  EXPECT_EQ(chart.get_account_description(Number(200)).get_friendly_display_string(), u8"200, Bank");
  EXPECT_EQ(ERST_account_description().get_friendly_display_string(), u8"");
  // A row with only a number: the fields that are not there read as empty, so it is no heading and
  // has an empty name.
  ERST_account_description const short_row(std::vector<std::u8string>{u8"7"});
  EXPECT_TRUE(short_row.is_normal_account());
  EXPECT_EQ(short_row.get_account_name(), u8"");
}

TEST(ERST_layout, ThePublicChartReadsAndClassifiesItsLines)
{
  ERST_layout const chart(public_chart);
  EXPECT_EQ(chart.cget_account_descriptions().size(), 421u);
  EXPECT_EQ(chart.get_rounding_errors_account().get_value(), 2720);
  int operating = 0, assets = 0, liabilities = 0;
  for (auto const& [number, line] : chart.cget_account_descriptions()) {
    bool const is_operating = chart.is_operating_account(line);
    bool const is_asset = chart.is_asset_account(line);
    bool const is_liability = chart.is_liability_account(line);
    // The three answers add up as 0 or 1: a normal line has exactly one class and a heading none.
    EXPECT_EQ(is_operating + is_asset + is_liability, line.is_normal_account() ? 1 : 0) << number;
    auto const n = number.get_value();
    if (is_operating) {
      ++operating;
      EXPECT_LT(n, 5001);
    }
    if (is_asset) {
      ++assets;
      EXPECT_TRUE(5001 < n && n < 6500) << n;
    }
    if (is_liability) {
      ++liabilities;
      EXPECT_GT(n, 6500);
    }
  }
  // 139 + 111 + 55 = 305 lines with a class, which leaves 116 of the 421 as headings.
  EXPECT_EQ(operating, 139);
  EXPECT_EQ(assets, 111);
  EXPECT_EQ(liabilities, 55);
  EXPECT_EQ(chart.get_account_description(Number(1010)).get_account_name(), u8"Salg af varer og ydelser");
  EXPECT_TRUE(chart.is_asset_account(chart.get_account_description(Number(6480))));
  // The rounding account is an operating line in this chart but a liability in small_chart: its
  // place gives the class, not its text.
  EXPECT_TRUE(chart.is_operating_account(chart.get_account_description(Number(2720))));
}

TEST(ERST_layout, ReadReplacesTheSharedChartOnlyWhenItSucceeds)
{
  // Read first, so there is a good shared chart for the failing readings below to leave alone.
  ERST_layout::read(public_chart);
  EXPECT_EQ(ERST_layout::get().cget_account_descriptions().size(), 421u);

  test_support::Temp_dir dir;
  auto const missing = dir / "ERST_kontoplan.csv";
  EXPECT_THROW_MSG(ERST_layout::read(missing), std::runtime_error,
                   "Fejl ved læsning af fil med ERST kontoplan, \"" + missing.string() + "\":\nfilen kunne ikke åbnes");
  // The same path now opens but lacks PASSIVER, so this reading fails later than the one before,
  // after lines have been parsed.
  test_support::write_file(missing, "1;;AKTIVER\n");
  EXPECT_THROW_MSG(ERST_layout::read(missing), std::runtime_error,
                   "Fejl ved læsning af fil med ERST kontoplan, \"" + missing.string() +
                       "\":\nProblem i ERST kontoplan: 'PASSIVER' ikke fundet");
  EXPECT_EQ(ERST_layout::get().cget_account_descriptions().size(), 421u);
}
