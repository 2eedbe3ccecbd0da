/*
 * Checks the rules behind the account editor without opening a window. account_form_setup turns an
 * account into form texts plus the access flags that lock fields, and account_from_form turns a
 * filled form back into an account or throws. The tests go through each direction and then both
 * together on a book. They share one small ERST chart, and refusal() turns the two kinds of
 * exception into a value that the table of faulty forms can compare.
 */
#include "ravnbok_gui/registers/account_editor_rules.hpp"

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/erst_layout.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Account = Account_number;

// Holds the numbers the cases need: 1 is valid for an income account, 100 is a heading, 200 stands
// under AKTIVER and so is of the wrong class for income, and 9 is absent.
ERST_layout small_erst_chart()
{
  std::istringstream in(
      "1;;Nettoomsætning\n"
      "100;Overskrift;AKTIVER\n"
      "200;;Bank\n"
      "300;Overskrift;PASSIVER\n"
      "400;;Gæld\n"
      "500;;Øreafrunding/kassedifferencer\n");
  return ERST_layout(in);
}

ERST_layout const erst = small_erst_chart();

// A 0 for sum_from or erst_number gives the default-constructed, empty number instead of one built
// from 0.
Account_description account(long number, std::u8string const& name, Account_type type,
                            std::vector<std::u8string> const& shortcuts = {}, std::u8string const& vat = u8"",
                            long sum_from = 0, bool balance = false, long erst_number = 0)
{
  return Account_description(Account(number), name, type, shortcuts, vat, sum_from ? Account(sum_from) : Account(),
                             balance, erst_number ? ERST_number(erst_number) : ERST_number());
}

// The message and the field a refusal names; "chart" for the chart's own
// rules, which name none.
struct Refusal {
  std::string message;
  std::string field;
  friend bool operator==(Refusal const&, Refusal const&) = default;
  friend std::ostream& operator<<(std::ostream& out, Refusal const& r) { return out << r.message << " @" << r.field; }
};

std::string field_name(Account_field field)
{
  // Indexed by the numeric value of Account_field, so the names must stand in the order of the
  // enumerators; sum_from, for one, has to have the value 6.
  char const* const names[] = {"none",     "number",   "name",         "type",       "shortcuts",
                               "vat_code", "sum_from", "show_balance", "erst_number"};
  return names[static_cast<int>(field)];
}

std::optional<Refusal> refusal(Account_form const& form)
{
  try {
    account_from_form(form, erst);
  } catch (Account_form_error const& e) {
    // This handler stands first so that the field carried by the form error is kept; another
    // runtime_error goes to the next one and is reported as the chart's own refusal, such as a
    // sum-from that is not below its account.
    return Refusal{e.what(), field_name(e.field)};
  } catch (std::runtime_error const& e) {
    return Refusal{e.what(), "chart"};
  }
  return std::nullopt;
}

// A form that is accepted as it stands. The tests start from it and change what they are about, so
// a refusal can be traced to that change.
Account_form income_form()
{
  Account_form form;
  form.number = u8"1000";
  form.name = u8"Salg";
  form.type_index = 0;
  return form;
}

TEST(Account_editor_rules, TypesAreListedByTheirValues)
{
  EXPECT_EQ(to_nice_string(account_type_from_index(0)), u8"Indtægt");
  EXPECT_EQ(to_nice_string(account_type_from_index(8)), u8"Sumkontrol");
  EXPECT_EQ(to_nice_string(account_type_from_index(9)), u8"Tekst");
  // There are ten types, 0 to 9, so 10 and -1 are the nearest values on either side that must
  // throw.
  EXPECT_THROW_MSG(account_type_from_index(10), std::runtime_error, "account_type_from_index: range error");
  EXPECT_THROW_MSG(account_type_from_index(-1), std::runtime_error, "account_type_from_index: range error");
}

TEST(Account_editor_rules, TheFormShowsWhatTheAccountsTypeHoldsAndLocksTheRest)
{
  // An empty description is a new account: nothing is locked and all ten types are offered, even
  // though the permission is false.
  auto const fresh = account_form_setup(Account_description(), false, erst);
  EXPECT_EQ(fresh.form.number, u8"");
  EXPECT_EQ(fresh.form.type_index, 0);
  EXPECT_TRUE(fresh.access.number && fresh.access.shortcuts && fresh.access.vat_code && fresh.access.sum_from &&
              fresh.access.show_balance);
  EXPECT_EQ(std::count(fresh.access.types.begin(), fresh.access.types.end(), true), 10);

  auto const income = account_form_setup(
      account(1000, u8"Salg", Account_type::income, {u8"s", u8"salg"}, u8"S", 0, true, 1), false, erst);
  EXPECT_EQ(income.form.number, u8"1000");
  EXPECT_EQ(income.form.name, u8"Salg");
  EXPECT_EQ(income.form.shortcuts, u8"s;salg");
  EXPECT_EQ(income.form.vat_code, u8"S");
  EXPECT_EQ(income.form.sum_from, u8"");
  EXPECT_TRUE(income.form.show_balance);
  EXPECT_EQ(income.form.erst_number, u8"1");
  EXPECT_EQ(income.form.erst_name, u8"Nettoomsætning");
  EXPECT_FALSE(income.access.number);
  EXPECT_TRUE(income.access.shortcuts && income.access.vat_code && income.access.show_balance);
  EXPECT_FALSE(income.access.sum_from);
  // Without the permission only its own type is offered; with it, all ten.
  EXPECT_EQ(std::count(income.access.types.begin(), income.access.types.end(), true), 1);
  EXPECT_TRUE(income.access.types[0]);
  auto const allowed = account_form_setup(account(1000, u8"Salg", Account_type::income), true, erst);
  EXPECT_EQ(std::count(allowed.access.types.begin(), allowed.access.types.end(), true), 10);

  auto const bank = account_form_setup(account(5820, u8"Bank", Account_type::asset, {u8"b"}), false, erst);
  EXPECT_EQ(bank.form.type_index, 2);
  EXPECT_FALSE(bank.access.vat_code);
  EXPECT_TRUE(bank.access.types[2]);

  // The chart lets a sum account carry shortcuts ("&pr" names the result
  // account), so the form shows and keeps them.
  auto const result = account_form_setup(
      account(1900, u8"Periodens resultat", Account_type::sum_income, {u8"&pr"}, u8"", 1000), false, erst);
  EXPECT_EQ(result.form.shortcuts, u8"&pr");
  EXPECT_EQ(result.form.sum_from, u8"1000");
  EXPECT_TRUE(result.access.shortcuts && result.access.sum_from);
  EXPECT_FALSE(result.access.vat_code || result.access.show_balance);
  EXPECT_EQ(result.form.erst_number, u8"");

  auto const heading = account_form_setup(account(1500, u8"Overskrift", Account_type::text), false, erst);
  EXPECT_FALSE(heading.access.shortcuts || heading.access.vat_code || heading.access.sum_from ||
               heading.access.show_balance);
}

TEST(Account_editor_rules, SavingRefusesTheFirstFaultyFieldInTheFormsOrder)
{
  struct Case {
    char const* name;
    std::function<void(Account_form&)> spoil;
    Refusal expected;
  };
  // Makes the income form a valid sum account 1900 that sums from 1000, so that a case using it
  // adds only its own fault. A clear() of sum_from must come after this call, which would
  // otherwise fill it again.
  auto const sum = [](Account_form& f) {
    f.number = u8"1900";
    f.type_index = 4;
    f.sum_from = u8"1000";
  };
  // The first row has two faults, empty number and empty name, and expects the number to be named,
  // which fixes their order. ERST numbers fail in two stages: 12a and 10000 are refused as numbers
  // and name no field, while 9, 100 and 200 are read and then refused against the ERST chart, with
  // the field named. In the last row each field is good by itself, and 1900 against 1900 is
  // refused by the chart.
  Case const cases[] = {
      {"empty number", [](Account_form& f) { f.number.clear(); f.name.clear(); },
       {"Kontonummer: \"\" er ikke et gyldigt kontonummer", "number"}},
      {"number out of range", [](Account_form& f) { f.number = u8"100000"; },
       {"Kontonummer: \"100000\" er ikke et gyldigt kontonummer", "number"}},
      {"no name", [](Account_form& f) { f.name.clear(); }, {"Kontonavn mangler", "name"}},
      {"no type", [](Account_form& f) { f.type_index = 10; },
       {"Kontotype: account_type_from_index: range error", "type"}},
      {"sum without sum-from", [&](Account_form& f) { sum(f); f.sum_from.clear(); },
       {"Sumfra: \"\" er ikke et gyldigt kontonummer", "sum_from"}},
      {"sum-from on income", [](Account_form& f) { f.sum_from = u8"100"; },
       {"Sumfra kan kun angives for sumkonti", "sum_from"}},
      {"shortcut on text", [](Account_form& f) { f.type_index = 9; f.shortcuts = u8"t"; },
       {"Genvej kan ikke angives for Tekst konti", "shortcuts"}},
      {"vat code on asset", [](Account_form& f) { f.type_index = 2; f.vat_code = u8"S"; },
       {"Momskode kan kun angives for driftkonti", "vat_code"}},
      {"balance on sum", [&](Account_form& f) { sum(f); f.show_balance = true; },
       {"Saldovisning i kassekladde kan kun angives for regulære konti", "show_balance"}},
      {"erst on sum", [&](Account_form& f) { sum(f); f.erst_number = u8"1"; },
       {"kan kun angives for regulære konti", "none"}},
      {"erst not a number", [](Account_form& f) { f.erst_number = u8"12a"; }, {"'12a' er ikke gyldigt", "none"}},
      {"erst out of range", [](Account_form& f) { f.erst_number = u8"10000"; },
       {"'10000' er ikke gyldigt", "none"}},
      {"erst not in the chart", [](Account_form& f) { f.erst_number = u8"9"; },
       {"ERST kontonummer: Konto 1000 henviser til ERST-konto 9, der ikke findes i ERST_kontoplanen",
        "erst_number"}},
      {"erst heading", [](Account_form& f) { f.erst_number = u8"100"; },
       {"ERST kontonummer: Konto 1000 henviser til ERST-konto 100, der er markeret som 'Overskrift'", "erst_number"}},
      {"erst of another class", [](Account_form& f) { f.erst_number = u8"200"; },
       {"ERST kontonummer: Konto 1000 henviser til ERST-konto 200, der ikke er en driftkonto.", "erst_number"}},
      {"sum-from not below", [&](Account_form& f) { sum(f); f.sum_from = u8"1900"; },
       {"Sum-fra er ikke lavere end kontonummeret for Sumkontoen", "chart"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case keeps one fault from leaking into the next.
    auto form = income_form();
    c.spoil(form);
    EXPECT_EQ(refusal(form), c.expected);
  }
}

TEST(Account_editor_rules, SavedAccountsTakeTheFieldsAsTheChartReadsThem)
{
  struct Case {
    std::u8string typed;
    std::vector<std::u8string> shortcuts;
  };
  // Spaces around a shortcut are dropped and reading stops at the first empty one: a;;b keeps a
  // and loses b, and ;a gives none at all.
  Case const cases[] = {{u8"a; b ;c", {u8"a", u8"b", u8"c"}},
                        {u8"a;;b", {u8"a"}},
                        {u8";a", {}},
                        {u8" ", {}},
                        {u8"", {}}};
  for (auto const& c : cases) {
    auto form = income_form();
    form.shortcuts = c.typed;
    EXPECT_EQ(account_from_form(form, erst).get_shortcuts(), c.shortcuts);
  }

  auto form = income_form();
  form.vat_code = u8"S";
  form.show_balance = true;
  // The spaces must be tolerated: the comparison below expects ERST number 1.
  form.erst_number = u8" 1 ";
  EXPECT_EQ(account_from_form(form, erst),
            account(1000, u8"Salg", Account_type::income, {}, u8"S", 0, true, 1));

  Account_form sum;
  sum.number = u8"1900";
  sum.name = u8"Periodens resultat";
  // Index 4 is Account_type::sum_income, which takes a sum-from and, unlike a heading, may carry a
  // shortcut.
  sum.type_index = 4;
  sum.sum_from = u8"1000";
  sum.shortcuts = u8"&pr";
  EXPECT_EQ(account_from_form(sum, erst),
            account(1900, u8"Periodens resultat", Account_type::sum_income, {u8"&pr"}, u8"", 1000));
}

using Account_editor_book_test = book_edit_fixture::Book_edit_test;

TEST_F(Account_editor_book_test, EditingASumAccountKeepsItsShortcut)
{
  // The result account is found by its shortcut "&pr"; an edit of its name
  // must not drop it.
  auto book = create();
  // The whole way round is tested: account to form, one text changed, form to account, and back
  // into the book. A shortcut that account_form_setup failed to fill in would be saved as empty,
  // and the last line could then not find account 1900 as the result account.
  auto setup = account_form_setup(book.cget_layout().get_account_description(Account(1900)), false, erst);
  setup.form.name = u8"Periodens resultat i alt";
  book.update_account(account_from_form(setup.form, erst));
  auto const saved = book.cget_layout().get_account_description(Account(1900));
  EXPECT_EQ(saved.get_account_name(), u8"Periodens resultat i alt");
  EXPECT_EQ(saved.get_shortcuts(), std::vector<std::u8string>{u8"&pr"});
  EXPECT_EQ(book.get_result_account().get_account_number(), Account(1900));
}

}  // namespace
