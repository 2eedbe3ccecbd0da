/*
 * Checks how an account is built from a row of text columns or from ready values, and how record()
 * writes it back as a row. A refusal is a std::runtime_error, and the tests compare its Danish
 * message in full, so both the wording and the order of the checks are pinned. The two ways of
 * building do not treat all input alike: some values that a row loses silently are refused when
 * passed directly.
 */
#include "ravnbok_engine/account_description.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Row = std::vector<std::u8string>;
using Number = Account_number;
using Erst = ERST_number;

// Returns the message of the refusal, or "(read)" if the row is accepted, so that either outcome
// can be compared as text. Exceptions of other types are not caught and fail the test.
std::string what_of(Row const& row)
{
  try {
    // The braces matter: with parentheses this would declare a new variable called row instead of
    // building an account from the parameter.
    Account_description{row};
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(read)";
}

}  // namespace

TEST(Account_description, RowReadsAndWritesBackTheSame)
{
  Row const row{u8"1010", u8"Salg", u8"i", u8"s", u8"U25", u8"", u8"x", u8"1010", u8"salg;omsætning"};
  Account_description const account(row);
  EXPECT_EQ(account.get_account_number().get_value(), 1010);
  EXPECT_EQ(account.get_account_name(), u8"Salg");
  EXPECT_EQ(account.get_account_type(), Account_type::income);
  // One list is gathered from two columns: the main shortcut "s" from the fourth, then the pieces
  // of the ninth, split at ";".
  EXPECT_EQ(account.get_shortcuts(), (Row{u8"s", u8"salg", u8"omsætning"}));
  EXPECT_EQ(account.get_vat_code(), u8"U25");
  EXPECT_FALSE(account.get_sum_from().is_valid());
  EXPECT_TRUE(account.get_display_balance_in_daybook());
  EXPECT_EQ(account.erst_account_number_mapping().get_value(), 1010);
  EXPECT_EQ(account.record(), row);
  EXPECT_EQ(Account_description::header(),
            (Row{u8"Kontonummer", u8"Tekst", u8"Kontotype", u8"Genvej", u8"Momskode", u8"Sum fra",
                 u8"Saldo i kladdevindue", u8"ERST kontonummer", u8"Yderligere genveje"}));

  // Files from before the last two columns existed.
  Account_description const old(Row{u8"58000", u8"Bank", u8"a", u8"b", u8"", u8"", u8""});
  EXPECT_EQ(old.get_shortcuts(), Row{u8"b"});
  // A row of seven columns is accepted, and the columns it lacks count as empty.
  EXPECT_FALSE(old.erst_account_number_mapping().is_valid());
}

TEST(Account_description, RowsThatAreRefused)
{
  struct Case {
    Row row;
    char const* message;
  };
  // Rows may stop early, as most of these do. A sum must start strictly below its own number, so
  // 1996 from 1996 is refused like 1996 from 2000, and a start of 0 gives the same message as a
  // missing one. For the ERST number both 0 and 10000 are out of range. A text account may not
  // have a shortcut in the ninth column either.
  Case const cases[] = {
      {{u8"abc", u8"Salg", u8"i"}, "\"abc\" er ikke et gyldigt kontonummer"},
      {{u8"", u8"Salg", u8"i"}, "\"\" er ikke et gyldigt kontonummer"},
      // The type is decoded before the name is missed.
      {{u8"1000", u8"", u8"z"}, "Ukendt kontotype \"z\""},
      {{u8"1000", u8"", u8"i"}, "Kontonavn mangler"},
      {{u8"1000", u8"Overskrift", u8"t", u8"o"}, "Genvej kan ikke angives for Tekst konti"},
      {{u8"1000", u8"Overskrift", u8"t", u8"", u8"", u8"", u8"", u8"", u8"o"},
       "Genvej kan ikke angives for Tekst konti"},
      {{u8"1000", u8"Bank", u8"a", u8"", u8"K"}, "Momskode kan kun angives for indtægts- og omkostningskonti"},
      {{u8"1000", u8"Gæld", u8"p", u8"", u8"K"}, "Momskode kan kun angives for indtægts- og omkostningskonti"},
      {{u8"1000", u8"Sum", u8"so", u8"", u8"K", u8"10"}, "Momskode kan kun angives for indtægts- og omkostningskonti"},
      {{u8"1000", u8"Overskrift", u8"t", u8"", u8"K"}, "Momskode kan kun angives for indtægts- og omkostningskonti"},
      {{u8"1000", u8"Sum", u8"sa", u8"", u8"", u8"10", u8"", u8"5010"},
       "ERST kontonummer kan kun angives for regulære konti (ikke sum/tekst konti)"},
      {{u8"1000", u8"Salg", u8"i", u8"", u8"", u8"", u8"", u8"abc"}, "\"abc\" er ikke et gyldigt ERST-kontonummer"},
      {{u8"1000", u8"Salg", u8"i", u8"", u8"", u8"", u8"", u8"0"}, "\"0\" er ikke et gyldigt ERST-kontonummer"},
      {{u8"1000", u8"Salg", u8"i", u8"", u8"", u8"", u8"", u8"10000"}, "\"10000\" er ikke et gyldigt ERST-kontonummer"},
      {{u8"1996", u8"Sum", u8"si", u8"", u8"", u8"2000"}, "Sum-fra er ikke lavere end kontonummeret for Sumkontoen"},
      {{u8"1996", u8"Sum", u8"si", u8"", u8"", u8"1996"}, "Sum-fra er ikke lavere end kontonummeret for Sumkontoen"},
      {{u8"1996", u8"Sum", u8"si", u8"", u8"", u8"0"}, "Ugyldigt eller manglende sum-fra felt for sumkonto"},
      {{u8"1996", u8"Sum", u8"si", u8"", u8"", u8"x"}, "Ugyldigt eller manglende sum-fra felt for sumkonto"},
      {{u8"1996", u8"Sum", u8"si"}, "Ugyldigt eller manglende sum-fra felt for sumkonto"},
  };
  for (auto const& c : cases) EXPECT_EQ(what_of(c.row), c.message) << u8string_to_string(c.row[0]);
}

TEST(Account_description, WhatARowMayCarryDependsOnItsType)
{
  Account_description const sum(Row{u8"1996", u8"Sum", u8"si", u8"ss", u8"", u8"10"});
  EXPECT_EQ(sum.get_sum_from().get_value(), 10);
  EXPECT_EQ(sum.get_shortcuts(), Row{u8"ss"});
  EXPECT_EQ(sum.record()[5], u8"10");

  // A sum start on another type is not read, and the flag needs a proper type.
  for (auto const* code : {u8"i", u8"u", u8"a", u8"p", u8"t"}) {
    // The 10 is dropped without an error, and record() writes the column empty, so reading and
    // writing such a row loses it.
    Account_description const line(Row{u8"1996", u8"Linje", code, u8"", u8"", u8"10"});
    EXPECT_FALSE(line.get_sum_from().is_valid());
    EXPECT_EQ(line.record()[5], u8"");
  }
  Account_description const control(Row{u8"1996", u8"Kontrol", u8"sk", u8"", u8"", u8"10", u8"x"});
  // The x in the seventh column is ignored for a control sum, again without an error.
  EXPECT_FALSE(control.get_display_balance_in_daybook());
  Account_description const asset(Row{u8"58000", u8"Bank", u8"a", u8"", u8"", u8"", u8"ja", u8"12abc"});
  // The flag does not depend on the letter x, as "ja" sets it too.
  EXPECT_TRUE(asset.get_display_balance_in_daybook());
  // The number is taken from the leading digits, so "12abc" gives 12, while "abc", which has none,
  // is refused in the test above.
  EXPECT_EQ(asset.erst_account_number_mapping().get_value(), 12);
}

TEST(Account_description, AdditionalShortcutsLoseBlanksAndEndAtAnEmptyPiece)
{
  Account_description const account(Row{u8"58000", u8"Bank", u8"a", u8"b;x", u8"", u8"", u8"", u8"", u8" b1 ;b 2;;b3"});
  // Blanks go inside a piece as well as around it, so "b 2" becomes "b2". The empty piece between
  // the two semicolons ends the reading, and "b3" is never reached.
  EXPECT_EQ(account.get_shortcuts(), (Row{u8"b;x", u8"b1", u8"b2"}));
  EXPECT_EQ(account.first_shortcut(), u8"b;x");
  EXPECT_EQ(account.additional_shortcuts(), u8"b1;b2");

  // The main shortcut is never split, so one holding ";" comes back whole.
  Account_description const back(account.record());
  // What the first reading dropped is not in the record, so a second reading gives an equal
  // account.
  EXPECT_EQ(back, account);
}

TEST(Account_description, ShortcutTexts)
{
  struct Case {
    Row shortcuts;
    std::u8string all, first, additional;
  };
  // The full text is the first shortcut and the additional ones joined by ";". A single shortcut
  // gets no separator, and an empty list gives three empty texts.
  Case const cases[] = {
      {{u8"b", u8"bk", u8"bank"}, u8"b;bk;bank", u8"b", u8"bk;bank"},
      {{u8"b"}, u8"b", u8"b", u8""},
      {{}, u8"", u8"", u8""},
  };
  for (auto const& c : cases) {
    Account_description const account(Number(58000), u8"Bank", Account_type::asset, c.shortcuts, u8"", Number(), false,
                                      Erst());
    EXPECT_EQ(account.get_shortcut(), c.all);
    EXPECT_EQ(account.all_shortcuts_in_one_string(), c.all);
    EXPECT_EQ(account.first_shortcut(), c.first);
    EXPECT_EQ(account.additional_shortcuts(), c.additional);
  }
  EXPECT_EQ(Account_description(Row{u8"58000", u8"bank", u8"a"}).get_friendly_display_string(), u8"58000, bank");
  // An account without values shows nothing at all, not a lone comma.
  EXPECT_EQ(Account_description().get_friendly_display_string(), u8"");
}

TEST(Account_description, BuildingFromValues)
{
  // The counterpart of what_of for ready values. VAT code, flag and ERST number are held at values
  // that cause no refusal, so the outcome depends on the arguments alone.
  auto const build = [](Number number, std::u8string const& name, Account_type type, Row const& shortcuts,
                        Number sum_from) {
    try {
      Account_description(number, name, type, shortcuts, u8"", sum_from, false, Erst());
    } catch (std::runtime_error const& e) {
      return std::string(e.what());
    }
    return std::string("(built)");
  };
  // There is no text to quote here, so the message differs from the one for a bad number in a row.
  EXPECT_EQ(build(Number(), u8"Salg", Account_type::income, {}, Number()), "Ugyldigt kontonummer");
  EXPECT_EQ(build(Number(1000), u8"", Account_type::income, {}, Number()), "Kontonavn mangler");
  EXPECT_EQ(build(Number(1000), u8"Overskrift", Account_type::text, {u8"o"}, Number()),
            "Genvej kan ikke angives for Tekst konti");
  // A sum start on an ordinary account is an error here, whereas a row with one is read and the
  // start ignored.
  EXPECT_EQ(build(Number(1000), u8"Salg", Account_type::income, {}, Number(10)),
            "Sum-fra kan kun angives for sumkonti");
  EXPECT_EQ(build(Number(1000), u8"Sum", Account_type::sum_asset, {}, Number()),
            "Sumkonto mangler sum-fra kontonummer");
  EXPECT_EQ(build(Number(1000), u8"Sum", Account_type::sum_asset, {}, Number(1000)),
            "Sum-fra er ikke lavere end kontonummeret for Sumkontoen");
  // The accepted case: 10 lies below 1000, and a sum account, unlike a text account, may have a
  // shortcut.
  EXPECT_EQ(build(Number(1000), u8"Sum", Account_type::sum_asset, {u8"s"}, Number(10)), "(built)");

  Account_description const sum(Number(1000), u8"Sum", Account_type::sum_asset, Row{}, u8"", Number(10), true, Erst());
  // The flag was passed as true, but a sum account drops it silently, just as when it is read from
  // a row.
  EXPECT_FALSE(sum.get_display_balance_in_daybook());

  // One shortcut text is taken whole.
  Account_description const debtors(Number(5800), u8"Debitorer", Account_type::asset, std::u8string(u8"d;e"), u8"",
                                    Number(), true, Erst(5820));
  EXPECT_EQ(debtors.get_shortcuts(), Row{u8"d;e"});
  // An asset account keeps the flag that the sum account above lost.
  EXPECT_TRUE(debtors.get_display_balance_in_daybook());
  EXPECT_EQ(debtors.erst_account_number_mapping().get_value(), 5820);
}
