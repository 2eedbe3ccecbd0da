/*
 * Checks how a chart of accounts is read from separated text, written back, searched and changed.
 * Most tests build a Layout from a few rows through a helper that puts the column header in front,
 * then compare account numbers, whole charts or the exact Danish error text. One rule runs through
 * them: account names and shortcuts share a single index that ignores letter case, and text lines
 * stay out of it. Tests of refused changes keep a copy of the chart and compare with it
 * afterwards, since a change must take effect whole or not at all.
 */
#include "ravnbok_engine/layout.hpp"

#include <sstream>
#include <stdexcept>
#include <streambuf>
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

// Rows give their fields by position in these nine columns: the fourth is the first shortcut, the
// sixth the number a sum starts from, the ninth the further shortcuts. A row may stop early, as
// "1000;Salg;i" does, and leaves the rest empty.
std::string const header =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;"
    "ERST kontonummer;Yderligere genveje\n";

Layout read(std::string const& rows)
{
  std::istringstream in(header + rows);
  return Layout(in);
}

// Returns the message so that a table of cases can compare it directly. Rows that read without
// error give "(read)", which equals none of the expected messages and so fails the case; an
// exception that is not a runtime_error passes through to the test framework.
std::string read_error(std::string const& rows)
{
  try {
    read(rows);
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(read)";
}

std::string written(Layout const& layout)
{
  std::ostringstream out;
  out << layout;
  return out.str();
}

// The fields after the shortcuts follow the column order: no Momskode, no Sum fra number, no mark
// for Saldo i kladdevindue and no ERST number. Tests that need any of these build the description
// themselves.
Account_description account(long long number, std::u8string const& name, Account_type type, Row const& shortcuts = {})
{
  return {Number(number), name, type, shortcuts, u8"", Number(), false, Erst()};
}

// A stream that takes so many bytes and then fails.
class Short_buffer : public std::streambuf {
public:
  explicit Short_buffer(int room) : room_(room) {}

protected:
  // No put area is ever set, so each character written comes through here. The count is tested
  // before it is lowered: a room of 2 takes two characters and answers the third with eof, which
  // the stream turns into a failed write.
  int_type overflow(int_type c) override { return room_-- > 0 ? c : traits_type::eof(); }

private:
  int room_;
};

}  // namespace

TEST(Layout, ReadingStopsAtTheFirstBadLineAndNamesIt)
{
  struct Case {
    std::string rows;
    std::string message;
  };
  Case const cases[] = {
      {"\n1000;;i\n", "Fejl ved behandling af linie 3 af kontoplan: Kontonavn mangler"},
      {"1000;Salg;i\n1000;Mere salg;i\n",
       "Fejl ved behandling af linie 3 af kontoplan: Konto 1000 findes allerede i kontoplanen"},
      {"1000;Salg;i\n999;Mere salg;i\n", "Fejl ved behandling af linie 3 af kontoplan: kontonummer er ude af sekvens"},
      {"1000;salg1;i\n1010;salg1;i\n",
       "Fejl ved behandling af linie 3 af kontoplan: Navnet \"salg1\" er allerede brugt til konto 1000"},
      {"1000;salg1;i\n1010;salg2;i;SALG1\n",
       "Fejl ved behandling af linie 3 af kontoplan: Navnet \"SALG1\" er allerede brugt til konto 1000"},
      {"1000;salg1;i;s\n1010; S ;i\n",
       "Fejl ved behandling af linie 3 af kontoplan: Navnet \"S\" er allerede brugt til konto 1000"},
      {"1000;salg1;i;s;;;;;t\n1010;salg2;i;;;;;;\"x;T\"\n",
       "Fejl ved behandling af linie 3 af kontoplan: Navnet \"T\" er allerede brugt til konto 1000"},
      {"1000;Salg;i;SALG\n",
       "Fejl ved behandling af linie 2 af kontoplan: Navnet \"SALG\" er allerede brugt til konto 1000"},
  };
  for (auto const& c : cases) EXPECT_EQ(read_error(c.rows), c.message) << c.rows;

  // Text lines may share a name with anything; blank lines are skipped.
  auto const layout = read("1000;Salg;t\n\n;;;;\n1010;Salg;i;s\n1020;Salg;t\n");
  // Five lines follow the header, but the empty one and the one of bare semicolons make no
  // account.
  EXPECT_EQ(layout.cget_account_descriptions().size(), 3u);
  // Two text lines also carry this name, one before and one after, and neither hides the income
  // account.
  EXPECT_EQ(layout.lookup_name(u8"salg").get_value(), 1010);
}

TEST(Layout, ReadingByPath)
{
  test_support::Temp_dir dir;
  auto const file = dir / "kontoplan.csv";
  test_support::write_file(file, header + "1000;Salg;x\n");
  // Reading by path puts the file name and a line break in front of the message from reading the
  // stream, so the line number is kept.
  EXPECT_THROW_MSG(Layout{file}, std::runtime_error,
                   "Fejl ved læsning af fil med kontoplan, \"" + file.string() +
                       "\":\nFejl ved behandling af linie 2 af kontoplan: Ukendt kontotype \"x\"");
  // The separator is not fixed: a file with commas reads too, and here the header has just the
  // first three columns.
  test_support::write_file(file, "Kontonummer,Tekst,Kontotype\n1000,Salg,i\n");
  EXPECT_EQ(Layout(file).get_account_description(Number(1000)).get_account_name(), u8"Salg");

  auto const missing = dir / "mangler.csv";
  EXPECT_THROW_MSG(Layout{missing}, std::runtime_error,
                   "Fejl ved læsning af fil med kontoplan, \"" + missing.string() + "\":\nfilen kunne ikke åbnes");
}

TEST(Layout, WrittenChartReadsBackIdentical)
{
  Layout layout;
  layout.add_account(Account_description(Number(1000), u8"Salg", Account_type::income, Row{u8"s", u8"omsætning"},
                                         u8"U25", Number(), true, Erst(1010)));
  layout.add_account(Account_description(Number(1500), u8"Køb", Account_type::expense, Row{u8"k", u8"vk", u8"indkøb"},
                                         u8"I25", Number(), false, Erst(1300)));
  layout.add_account(account(1990, u8"Resultat", Account_type::text));
  layout.add_account(Account_description(Number(1995), u8"Indtægter i alt", Account_type::sum_income, Row{u8"si"}, u8"",
                                         Number(1000), false, Erst()));
  layout.add_account(Account_description(Number(1996), u8"Udgifter i alt", Account_type::sum_expense, Row{}, u8"",
                                         Number(1500), false, Erst()));
  // The first shortcut has a column of its own that is not split at semicolons, so "b;k" must come
  // back whole. Splitting it would also make "k" clash with the shortcut of account 1500.
  layout.add_account(Account_description(Number(58000), u8"Bank", Account_type::asset, Row{u8"b;k"}, u8"", Number(),
                                         true, Erst(6480)));
  layout.add_account(Account_description(Number(58999), u8"Aktiver i alt", Account_type::sum_asset, Row{}, u8"",
                                         Number(58000), false, Erst()));
  // Quotes inside a name must survive being written within a quoted field.
  layout.add_account(Account_description(Number(86000), u8"Gæld \"A/S\"", Account_type::liability, Row{}, u8"",
                                         Number(), false, Erst(7500)));
  layout.add_account(Account_description(Number(86999), u8"Passiver i alt", Account_type::sum_liability, Row{}, u8"",
                                         Number(86000), false, Erst()));
  // No account has the number 1, so the start of a sum need not exist in the chart.
  layout.add_account(Account_description(Number(99999), u8"Kontrol", Account_type::sum_control, Row{u8"ktr"}, u8"",
                                         Number(1), false, Erst()));

  auto const text = written(layout);
  // The first shortcut goes in the Genvej column and the others are joined by semicolons in the
  // last: k, vk and indkøb become "k" and "vk;indkøb". Empty fields are written without quotes,
  // and a true balance mark is written as "x".
  EXPECT_TRUE(
      text.starts_with("\"Kontonummer\";\"Tekst\";\"Kontotype\";\"Genvej\";\"Momskode\";\"Sum fra\";"
                       "\"Saldo i kladdevindue\";\"ERST kontonummer\";\"Yderligere genveje\"\n"
                       "\"1000\";\"Salg\";\"i\";\"s\";\"U25\";;\"x\";\"1010\";\"omsætning\"\n"
                       "\"1500\";\"Køb\";\"o\";\"k\";\"I25\";;;\"1300\";\"vk;indkøb\"\n"
                       "\"1990\";\"Resultat\";\"t\";;;;;;\n"
                       "\"1995\";\"Indtægter i alt\";\"si\";\"si\";;\"1000\";;;\n"))
      << text;
  std::istringstream in(text);
  Layout const back(in);
  EXPECT_EQ(back, layout);
  // Equal charts must also give equal text, so saving a chart that was just read changes nothing
  // in the file.
  EXPECT_EQ(written(back), text);
  EXPECT_EQ(back.lookup_name(u8"indkøb").get_value(), 1500);
  EXPECT_EQ(back.lookup_name(u8"B;K").get_value(), 58000);
}

TEST(Layout, WritingReportsAFailedStream)
{
  Layout const layout = read("1000;Salg;i\n");
  std::ostringstream failed;
  // A stream that had failed before the call gets another message ("under") than one that fails
  // during the writing ("ved").
  failed.setstate(std::ios::badbit);
  EXPECT_THROW_MSG(failed << layout, std::runtime_error, "Fejl under skrivning af kontoplan");

  // The written header has quotes round nine names, so it is 18 bytes longer than the constant.
  // That leaves 12 bytes for the account row, which breaks off just before the closing quote of
  // "Salg". The failure thus comes in the middle of a row, after the header got through.
  Short_buffer buffer(static_cast<int>(header.size()) + 30);
  std::ostream short_stream(&buffer);
  EXPECT_THROW_MSG(short_stream << layout, std::runtime_error, "Fejl ved skrivning af kontoplan");
}

TEST(Layout, LookupByNameShortcutOrNumber)
{
  auto const layout = read("1000;bank;a;b\n1010;Kasse;a\n1020;1000;a\n1030;Overskrift;t\n");
  // Letter case and surrounding blanks do not matter in a lookup.
  for (auto const* text : {u8"B", u8"bAnk", u8"  b  "})
    EXPECT_EQ(layout.get_account_description(std::u8string(text)).get_account_number().get_value(), 1000);
  EXPECT_EQ(layout.get_account_description(u8"1010").get_account_name(), u8"Kasse");
  // A shortcut spelt like another account's number once took that account's
  // postings: "1000" typed in a daybook was posted to 1020. The number wins.
  EXPECT_EQ(layout.get_account_description(std::string("1000")).get_account_number().get_value(), 1000);
  EXPECT_EQ(layout.get_account_or_invoice_number(u8"1000", false), Number(1000));
  // Where no account has the number, the digits are still a name.
  auto const only_name = read("1010;Kasse;a\n1020;1000;a\n");
  EXPECT_EQ(only_name.get_account_description(u8"1000").get_account_number().get_value(), 1020);
  // The leading number is enough and what follows it is ignored. A text line can be found this
  // way, by number, though its name is not in the index.
  EXPECT_EQ(layout.get_account_description(u8"1030 ekstra").get_account_name(), u8"Overskrift");
  EXPECT_FALSE(layout.get_account_description(u8"ukendt").is_valid());
  EXPECT_FALSE(layout.lookup_name(u8"Overskrift").is_valid());

  EXPECT_EQ(layout.get_account_description(Account_or_invoice_number(Number(1010))).get_account_name(), u8"Kasse");
  // Account 1010 exists, but an invoice number with the same digits must not find it.
  EXPECT_FALSE(layout.get_account_description(Account_or_invoice_number(Invoice_number(1010))).is_valid());

  // The second argument tells whether invoice numbers are accepted. With true, an f in either case
  // of letter context must be followed by the number; a name such as "kasse" is still looked up as
  // an account although it has no digits.
  EXPECT_EQ(layout.get_account_or_invoice_number(u8"f12", true), Invoice_number(12));
  EXPECT_EQ(layout.get_account_or_invoice_number(u8"kasse", true), Number(1010));
  EXPECT_FALSE(layout.get_account_or_invoice_number(u8"F12", false).is_valid());
  // The result is regular although it is not valid, so is_regular alone does not tell that
  // something was found.
  EXPECT_TRUE(layout.get_account_or_invoice_number(u8"F12", false).is_regular());
}

// Proper accounts exclude text lines and sums. From 1996 the previous proper account is 1000, past
// 1600 and 1500, while the previous account number is simply 1600. Stepping off either end gives a
// number whose value is 0, and an empty chart gives an invalid one.
TEST(Layout, StepsThroughProperAccounts)
{
  auto const layout =
      read("10;Salg;i\n20;Overskrift;t\n1000;Køb;o\n1500;Sum;so;;;10\n1600;Tekst;t\n1996;Sum2;si;;;10\n");
  struct Case {
    long long got, expected;
  };
  Case const cases[] = {
      {layout.first_proper_account().get_value(), 10},
      {layout.last_proper_account().get_value(), 1000},
      {layout.next_proper_account(Number(10)).get_value(), 1000},
      {layout.next_proper_account(Number(1000)).get_value(), 0},
      {layout.previous_proper_account(Number(1996)).get_value(), 1000},
      {layout.previous_proper_account(Number(10)).get_value(), 0},
      {layout.previous_account_number(Number(1996)).get_value(), 1600},
      {layout.previous_account_number(Number(10)).get_value(), 0},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_FALSE(Layout().first_proper_account().is_valid());
  EXPECT_FALSE(Layout().last_proper_account().is_valid());
}

TEST(Layout, RefusedAddLeavesTheChartAsItWas)
{
  auto layout = read("1000;Salg;i;s\n");
  auto const before = layout;
  struct Case {
    Account_description account;
    std::string message;
  };
  // The cases run against the same chart, so their order matters: the second is refused at its
  // last shortcut, after Bank and b passed. Had those names stayed in the index, the third case
  // would be refused at "Bank" instead of at " B". The message repeats the text as given, blank
  // included.
  Case const cases[] = {
      {account(1000, u8"Andet", Account_type::income), "Konto 1000 findes allerede i kontoplanen"},
      {account(1010, u8"Bank", Account_type::asset, {u8"b", u8"BANK"}),
       "Navnet \"BANK\" er allerede brugt til konto 1010"},
      {account(1010, u8"Bank", Account_type::asset, {u8"b", u8"x", u8" B"}),
       "Navnet \" B\" er allerede brugt til konto 1010"},
      {account(1010, u8"Bank", Account_type::asset, {u8"b", u8"S"}), "Navnet \"S\" er allerede brugt til konto 1000"},
  };
  for (auto const& c : cases) {
    EXPECT_THROW_MSG(layout.add_account(c.account), std::runtime_error, c.message);
    EXPECT_EQ(layout, before);
  }
}

TEST(Layout, UpdateKeepsTheIndexRight)
{
  auto layout = read("1000;Bank;a;s1;;;;;s2\n2000;Kasse;a;k\n");
  auto const before = layout;
  // The new name is another account's shortcut, so names and shortcuts are checked against each
  // other.
  EXPECT_THROW_MSG(layout.update_account(account(1000, u8"k", Account_type::asset)), std::runtime_error,
                   "Navnet \"k\" er allerede brugt til konto 2000");
  // A change of letter case alone is still a new name that is taken: by the account itself.
  EXPECT_THROW_MSG(layout.update_account(account(1000, u8"bank", Account_type::asset)), std::runtime_error,
                   "Navnet \"bank\" er allerede brugt til konto 1000");
  // The name is unchanged here and does not count as a clash with itself; only the new shortcut is
  // refused.
  EXPECT_THROW_MSG(layout.update_account(account(1000, u8"Bank", Account_type::asset, {u8"kasse"})), std::runtime_error,
                   "Navnet \"kasse\" er allerede brugt til konto 2000");
  EXPECT_THROW_MSG(layout.update_account(account(1000, u8"Bank", Account_type::asset, {u8"s1", u8"S1"})),
                   std::runtime_error, "Navnet \"S1\" er allerede brugt til konto 1000");
  // Four refused updates in a row must leave no trace.
  EXPECT_EQ(layout, before);

  layout.update_account(account(1000, u8"Bank", Account_type::asset, {u8"s1", u8"lillebitte"}));
  // An update replaces the whole set of shortcuts: s2 is dropped because it is not listed again,
  // and s1 stays.
  EXPECT_FALSE(layout.lookup_name(u8"s2").is_valid());
  EXPECT_EQ(layout.lookup_name(u8"lillebitte").get_value(), 1000);
  EXPECT_EQ(layout.lookup_name(u8"s1").get_value(), 1000);

  // The old name may become a shortcut of the renamed account.
  layout.update_account(account(1000, u8"Nordea", Account_type::asset, {u8"bank"}));
  EXPECT_EQ(layout.lookup_name(u8"bank").get_value(), 1000);
  EXPECT_FALSE(layout.lookup_name(u8"lillebitte").is_valid());
  EXPECT_EQ(layout.get_account_description(Number(1000)).get_account_name(), u8"Nordea");
}

TEST(Layout, TypeChangesToAndFromTextMoveTheNamesInAndOut)
{
  // Both text lines may share or repeat names freely until they become proper accounts.
  auto layout = read("1000;Overskrift;t\n1010;Salg;t\n2000;Salg;i;s\n");
  // A text line becomes a proper account: its name must be free of others.
  EXPECT_THROW_MSG(layout.update_account(account(1010, u8"Salg", Account_type::income)), std::runtime_error,
                   "Navnet \"Salg\" er allerede brugt til konto 2000");
  layout.update_account(account(1000, u8"Overskrift", Account_type::income, {u8"o"}));
  EXPECT_EQ(layout.lookup_name(u8"overskrift").get_value(), 1000);
  EXPECT_EQ(layout.lookup_name(u8"o").get_value(), 1000);

  // And back: its names leave the index, while another account's stay.
  layout.update_account(account(2000, u8"Salg", Account_type::text));
  EXPECT_FALSE(layout.lookup_name(u8"salg").is_valid());
  EXPECT_FALSE(layout.lookup_name(u8"s").is_valid());
  // The same name was refused for 1010 above; it is free now that account 2000 has become a text
  // line.
  layout.update_account(account(1010, u8"Salg", Account_type::income, {u8"s"}));
  EXPECT_EQ(layout.lookup_name(u8"s").get_value(), 1010);
}

TEST(Layout, DeleteFreesNames)
{
  auto layout = read("1000;Bank;a;b\n2000;Kasse;a\n");
  auto const before = layout;
  // Deleting a number that is not in the chart does nothing and raises no error.
  layout.delete_account(Number(1500));
  EXPECT_EQ(layout, before);
  layout.delete_account(Number(1000));
  EXPECT_FALSE(layout.get_account_description(u8"b").is_valid());
  // The freed name and shortcut come back with their roles swapped. The account also lands in
  // front of 2000, which is allowed here, whereas rows in a file must come in rising order.
  layout.add_account(account(1500, u8"b", Account_type::asset, {u8"bank"}));
  EXPECT_EQ(layout.lookup_name(u8"BANK").get_value(), 1500);
}

TEST(Layout, EmptyTextIsNeverANameOrShortcut)
{
  // One shortcut text may be empty; two such accounts must not fight over it.
  auto const with_empty_shortcut = [](long long number) {
    // The shortcut is passed as a single text, not as a Row, which is how an empty one can get in.
    return Account_description(Number(number), u8"Konto " + string_to_u8string(std::to_string(number)),
                               Account_type::asset, std::u8string(), u8"", Number(), false, Erst());
  };
  Layout layout;
  layout.add_account(with_empty_shortcut(1000));
  layout.add_account(with_empty_shortcut(2000));
  // Blank text is dropped without error, even for an account that exists.
  layout.add_name(u8"  ", Number(1000));
  EXPECT_FALSE(layout.lookup_name(u8"").is_valid());
  EXPECT_FALSE(layout.get_account_description(u8"").is_valid());

  layout.delete_account(Number(1000));
  // Removing the empty name must not disturb account 2000, whose shortcut is also empty.
  layout.remove_name(u8"");
  Layout only_2000;
  only_2000.add_account(with_empty_shortcut(2000));
  EXPECT_EQ(layout, only_2000);
  // With real text the account number is checked, and an invalid one is an error.
  EXPECT_THROW_MSG(layout.add_name(u8"x", Number()), std::runtime_error, "Intern fejl: ugyldigt kontonummer");
}

TEST(Layout, SanityCheckWarnsOfOperatingAfterBalanceAndOfSemicolons)
{
  auto layout = read("1000;Salg;i\n58000;Bank;a\n86000;Gæld;p\n");
  EXPECT_EQ(layout.layout_sanity_check(), "");
  // Making 86000 an expense puts an operating account after the balance account 58000. The check
  // returns its warning as text and does not throw; a chart without remarks gives an empty string.
  layout.update_account(account(86000, u8"Gæld", Account_type::expense));
  EXPECT_EQ(layout.layout_sanity_check(),
            "Der er muligvis et problem i kontoplanen:\n"
            "Statuskonto \"58000, Bank\"\n"
            "efterfølges af en driftkonto \"86000, Gæld\"\n"
            "Dette kan give problemer ved afslutning af regnskabet!\n");
  layout.update_account(account(86000, u8"Gæld", Account_type::liability));
  EXPECT_EQ(layout.layout_sanity_check(), "");

  layout.update_account(account(58000, u8"Bank", Account_type::asset, {u8"b;k"}));
  layout.update_account(account(1000, u8"Salg", Account_type::income, {u8"s;t"}));
  std::string const semicolon_1000 =
      "Konto 1000, Salg har en genvej, der indeholder et semikolon.\n"
      "Dette giver lidt problemer, fordi semikolon nu bruges til at adskille\n"
      "multiple genveje fra hinanden.\n"
      "Du er nok nødt til at ændre genvejen for konto 1000 - beklager\n";
  std::string const semicolon_58000 =
      "Konto 58000, Bank har en genvej, der indeholder et semikolon.\n"
      "Dette giver lidt problemer, fordi semikolon nu bruges til at adskille\n"
      "multiple genveje fra hinanden.\n"
      "Du er nok nødt til at ændre genvejen for konto 58000 - beklager\n";
  // Account 58000 got its semicolon first, but the warnings come in order of account number, with
  // a blank line between them.
  EXPECT_EQ(layout.layout_sanity_check(), semicolon_1000 + "\n" + semicolon_58000);
}
