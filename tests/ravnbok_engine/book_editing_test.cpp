/*
 * Checks the edits of a book's frame: its chart of accounts, VAT codes, period, name, write
 * protection and closing, and the master data change that combines several of them. An edit is
 * followed through the book in memory, its journal comments, its identity uuid and the folder,
 * often by closing the book and opening it again. The fixture's temporary settings act as
 * permissions that a test can switch on after the book is made. Refusals go through
 * expect_refused, and interrupted writes through expect_all_or_nothing, whose count of tries tells
 * how far into a change the faults reached. The final tests cover a book that holds nothing and
 * picked paths that are no regular files.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/not_a_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::book_edit_fixture;
using book_folders::tree;
using test_support::write_file;
namespace fs = std::filesystem;
using namespace std::literals;

namespace {

using Book_editing_test = Book_edit_test;

TEST_F(Book_editing_test, ChartChangesAreStampedAndReadBack)
{
  auto book = create();
  // Copied before the first change, since a chart change gives the book a new current uuid. That
  // uuid is the trace of the edit, as no comment is written.
  auto const identity = book.get_metadata().get_current_uuid();
  // Without debtor accounting a name like an invoice number is just a name.
  book.add_account(account(1200, u8"f1 Porto", Account_type::expense, u8"porto"));
  EXPECT_NE(book.get_metadata().get_current_uuid(), identity);
  book.add_accounts({account(1300, u8"Husleje"), account(1400, u8"El")});
  // Account 1100 goes from expense to text below, and a change of type needs this permission. It
  // also has no postings, which would forbid the text type even with the permission.
  temporary.allow_account_type_change = true;
  book.update_account(account(1100, u8"Fragt ud", Account_type::text));
  book.delete_account(Account(1400));
  auto const entries = book.cget_journal().get_all_entries().size();

  // A copy that outlives the book, so the chart read from the folder can be compared with the one
  // that was in memory.
  auto const layout = book.cget_layout();
  book = Book();
  auto const reopened = open(u8"Ravn ApS 2024");
  EXPECT_EQ(reopened.cget_layout(), layout);
  EXPECT_EQ(reopened.cget_layout().get_account_description(u8"porto"s).get_account_number(), Account(1200));
  EXPECT_TRUE(reopened.cget_layout().get_account_description(Account(1100)).is_text_account());
  EXPECT_TRUE(reopened.cget_layout().get_account_description(Account(1300)).is_valid());
  // Looking up a number that is not in the chart gives an invalid description and does not throw.
  EXPECT_FALSE(reopened.cget_layout().get_account_description(Account(1400)).is_valid());
  EXPECT_EQ(reopened.cget_journal().get_all_entries().size(), entries) << "chart changes leave no comment";
}

TEST_F(Book_editing_test, ChartChangesAreRefusedInOrderAndChangeNothing)
{
  // Debtor accounting is on, so names like invoice numbers are forbidden and 5600 is protected.
  // The posting on 1000 protects that account too.
  auto book = post(create(u8"Ravn ApS 2024", true), Simple_date(2024, 3, 1), Account_or_invoice_number(Account(1000)),
                   Money(-100));
  std::string const invoice_prefix =
      "Kontoen har et navn eller genvej,\nder starter med 'F' efterfulgt af et ciffer.\n"
      "Dette fungerer ikke sammen med debitorsystemet, da konti\nmed navne af denne type anvendes til fakturakonti.\n";
  std::string const type_change = "Kontotypen kan ikke ændres\n"
                                  "- med mindre du tillader dette under 'Indstillinger'->'Midlertidige indstillinger'";
  // The permission is part of each case because the checks come in order. The case of a posted
  // account turned to text must get past the type check to reach the check for postings.
  struct Case {
    std::string what;
    bool type_change_allowed;
    std::function<void(Book&)> change;
    std::string message;
  };
  // Since a refused change leaves no trace, the cases can reuse the same new numbers. Names are
  // compared without regard to case: "bank" clashes with Bank on 5820, and "husleje" with the
  // Husleje just before it in the same list. In both list cases the first account is acceptable
  // and must still not be added.
  Case const cases[] = {
      {"name like an invoice number", false, [](Book& b) { b.add_account(account(1200, u8"f1 Porto")); },
       invoice_prefix},
      {"shortcut like an invoice number", false,
       [](Book& b) { b.update_account(account(1100, u8"Fragt", Account_type::expense, u8"F12")); }, invoice_prefix},
      {"debtor account's shortcut", false,
       [](Book& b) { b.update_account(account(5600, u8"Debitorer", Account_type::asset, u8"deb")); },
       "Denne konto er debitorsamlekonto - genvej må ikke ændres"},
      {"type without permission", false,
       [](Book& b) { b.update_account(account(1100, u8"Fragt", Account_type::income)); }, type_change},
      {"posted account to text", true, [](Book& b) { b.update_account(account(1000, u8"Salg", Account_type::text)); },
       "Kontotypen kan ikke ændres til tekst- eller sumkonto, da der er posteringer på kontoen"},
      {"name of another account", false, [](Book& b) { b.update_account(account(1100, u8"bank")); },
       "Navnet \"bank\" er allerede brugt til konto 5820"},
      {"delete debtor account", false, [](Book& b) { b.delete_account(Account(5600)); },
       " Denne konto må ikke slettes, da den benyttes som debitorsamlekonto"},
      {"delete posted account", false, [](Book& b) { b.delete_account(Account(1000)); },
       "Kontoen kan ikke slettes, da der er posteringer på kontoen."},
      {"used number among new ones", false,
       [](Book& b) { b.add_accounts({account(1300, u8"Husleje"), account(1000, u8"Salg 2")}); },
       "Konto 1000 findes allerede i kontoplanen"},
      {"two new accounts of one name", false,
       [](Book& b) { b.add_accounts({account(1300, u8"Husleje"), account(1310, u8"husleje")}); },
       "Navnet \"husleje\" er allerede brugt til konto 1300"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, so that a permission given to one does not carry over to the next.
    temporary.allow_account_type_change = c.type_change_allowed;
    expect_refused(book, c.change, c.message);
  }
}

TEST_F(Book_editing_test, ReadOnlyAndClosedBooksGuardTheirFrame)
{
  auto book = create();
  book.set_read_only(true);
  // Each of these would change something if the book were open for writing. That matters for the
  // dates and the name, because values equal to the present ones are let through, as the end of
  // this test shows.
  for (auto const& change : std::vector<std::function<void(Book&)>>{
           [](Book& b) { b.add_account(account(1200, u8"Porto")); },
           [](Book& b) { b.add_accounts({account(1200, u8"Porto")}); },
           [](Book& b) { b.update_account(account(1100, u8"Fragt ud")); },
           [](Book& b) { b.delete_account(Account(1100)); },
           [](Book& b) { b.change_dates(Simple_date(2024, 2, 1), Simple_date(2024, 12, 31)); },
           [](Book& b) { b.rename(u8"Nyt navn"); },
       })
    expect_refused(book, change, "Regnskabet er skrivebeskyttet");
  // Lifted before closing, so that the refusals that follow come from the closed state and not
  // from the protection.
  book.set_read_only(false);

  book.set_closed();
  expect_refused(book, [](Book& b) { b.add_account(account(1200, u8"Porto")); }, "Regnskabet er afsluttet");
  expect_refused(
      book, [](Book& b) { b.change_dates(Simple_date(2024, 1, 1), Simple_date(2025, 1, 31)); },
      "Regnskabet er afsluttet");
  // The run's permission for changes of a closed book opens its chart, not
  // its period.
  temporary.allow_closed_book_changes = true;
  book.add_account(account(1200, u8"Porto"));
  EXPECT_TRUE(book.cget_layout().get_account_description(Account(1200)).is_valid());
  expect_refused(
      book, [](Book& b) { b.change_dates(Simple_date(2024, 1, 1), Simple_date(2025, 1, 31)); },
      "Regnskabet er afsluttet");

  // Unchanged dates ask for nothing, not even on a closed, protected book.
  book.set_read_only(true);
  // Taken after the protection is set, since setting it writes to the folder itself.
  auto const before = tree(home.path());
  book.change_dates(Simple_date(2024, 1, 1), Simple_date(2024, 12, 31));
  // The space and the tab around the name are stripped before it is compared, so this is the
  // present name and counts as no change.
  book.rename(u8" Ravn ApS 2024\t");
  EXPECT_EQ(tree(home.path()), before);
}

TEST_F(Book_editing_test, ResultAccountsAreFoundByShortcutThenName)
{
  // A case gives either an account number or an error text for each of the two accounts. The
  // number is 0 where an error is expected and is then not read.
  struct Case {
    std::string_view chart;
    long result;
    long carried;
    std::string result_error;
    std::string carried_error;
  };
  std::string_view const head =
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  // The first chart marks the accounts with the shortcuts &pr and &or. The second has names only,
  // matched without regard to case. The third has the shortcuts on accounts of the wrong type,
  // which is an error and not a reason to search on by name. The fourth has neither shortcut nor
  // name.
  Case const cases[] = {
      {chart_text, 1900, 7000, "", ""},
      {"1000;Salg;i\n1900;PERIODENS RESULTAT;si;;;1000\n7000;Årets resultat;p\n", 1900, 7000, "", ""},
      {"1000;Salg;i;&pr\n7000;Egenkapital;a;&or\n", 0, 0, "Fejl i kontoplan: Konto 1000 er ikke en indtægts-sumkonto",
       "Fejl i kontoplan: Konto 7000 er ikke en passivkonto"},
      {"1000;Salg;i\n", 0, 0,
       "Fejl i kontoplan: Konto med navn \"&pr\" eller \"periodens resultat\" findes ikke",
       "Fejl i kontoplan: Konto med navn \"&or\" eller \"årets resultat\" findes ikke"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.chart);
    // chart_text brings its own heading line; the shorter charts need it put in front.
    auto const text = c.chart == chart_text ? std::string(c.chart) : std::string(head) + std::string(c.chart);
    // Built from values alone, without user files or settings, which is enough to look accounts
    // up.
    Book const book(u8"Prøve", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(text), {}, {}, Journal());
    if (c.result_error.empty())
      EXPECT_EQ(book.get_result_account().get_account_number(), Account(c.result));
    else
      EXPECT_THROW_MSG(book.get_result_account(), std::runtime_error, c.result_error);
    if (c.carried_error.empty())
      EXPECT_EQ(book.get_carried_result_account().get_account_number(), Account(c.carried));
    else
      EXPECT_THROW_MSG(book.get_carried_result_account(), std::runtime_error, c.carried_error);
  }
}

TEST_F(Book_editing_test, VatCodesAreRefreshedFromAFileEvenWhenProtected)
{
  // Write protection does not stop a refresh of the VAT codes, so the book is protected from the
  // start and stays so.
  auto book = create();
  book.set_read_only(true);
  auto const bad = home / "ødelagt.csv";
  // The second line holds the bytes ff and fe, which never occur in UTF-8 text.
  write_file(bad, "momskode;momskonto\n\xff\xfe\n");
  // The damaged file lies in the same home folder, so the snapshot must be taken after it is
  // written.
  auto const folder = tree(home.path());
  // Caught by hand because only the start of the message is fixed here, while EXPECT_THROW_MSG
  // compares with a whole message. Searching backwards from position 0 finds the text only at the
  // very beginning.
  try {
    book.refresh_vat_codes(bad);
    ADD_FAILURE() << "a damaged file was read";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Fejl ved læsning af fil med momskoder, ", 0), 0u) << e.what();
  }
  EXPECT_EQ(tree(home.path()), folder);

  auto const fresh = home / "nye.csv";
  // Adds a code K to the codes the book has already, so finding its comment text proves that the
  // new file was taken in.
  write_file(fresh, std::string(vat_text) + "K;6000;2024-01-01;25;1;Købsmoms\n");
  book.refresh_vat_codes(fresh);
  auto const codes = text_of(book.cget_vat_codes());
  EXPECT_NE(codes.find("Købsmoms"), std::string::npos);
  book = Book();
  EXPECT_EQ(text_of(open(u8"Ravn ApS 2024").cget_vat_codes()), codes);
}

TEST_F(Book_editing_test, PeriodMovesUntilPostingsBindIt)
{
  // Shows both sides of the rule: without postings both ends of the period move freely, and with a
  // posting the start is fixed while the end may move no earlier than the posting's date.
  auto book = create();
  // The journal holds only the comment of the book's creation.
  book.change_dates(Simple_date(2023, 12, 1), Simple_date(2024, 11, 30));
  // A reference into this book's journal, so it must not be used after post() has closed the book
  // below.
  auto const& entries = book.cget_journal().get_all_entries();
  // The comment of the creation and one for each date, the start before the end.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].text, u8"Startdato ændret fra 2024-01-01 til 2023-12-01");
  EXPECT_EQ(entries[2].text, u8"Slutdato ændret fra 2024-12-31 til 2024-11-30");
  EXPECT_EQ(book.get_metadata().get(Metadata::date_from_label), u8"2023-12-01");
  EXPECT_EQ(book.get_metadata().get(Metadata::date_to_label), u8"2024-11-30");

  book = post(std::move(book), Simple_date(2024, 3, 1), Account_or_invoice_number(Account(1000)), Money(-100));
  struct Case {
    Simple_date first;
    Simple_date last;
    std::string message;
  };
  // The new start 2024-01-01 is refused although the posting of 2024-03-01 would still lie within
  // the period. An end equal to the start is too early, since it must be later. An end of
  // 2024-02-29 would leave the posting one day outside.
  Case const cases[] = {
      {Simple_date(), Simple_date(2024, 11, 30), "Ugyldig startdato for regnskabet"},
      {Simple_date(2023, 12, 1), Simple_date(), "Ugyldig slutdato for regnskabet"},
      {Simple_date(2024, 1, 1), Simple_date(2024, 11, 30),
       "Startdato for regnskabet kan ikke ændres, da der allerede er bogført posteringer"},
      {Simple_date(2023, 12, 1), Simple_date(2023, 12, 1), "Slutdato for regnskabet skal være senere end startdato"},
      {Simple_date(2023, 12, 1), Simple_date(2024, 2, 29),
       "Slutdato for regnskabet kan ikke ændres til 2024-02-29\nda der findes posteringer frem til 2024-03-01"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    expect_refused(book, [&](Book& b) { b.change_dates(c.first, c.last); }, c.message);
  }

  // The comments are dated today, long after this period: only the
  // posting binds its end.
  book.change_dates(Simple_date(2023, 12, 1), Simple_date(2024, 3, 1));
  EXPECT_EQ(last_comment(book), u8"Slutdato ændret fra 2024-11-30 til 2024-03-01");
  book = Book();
  auto const reopened = open(u8"Ravn ApS 2024");
  EXPECT_EQ(reopened.get_date_from(), Simple_date(2023, 12, 1));
  EXPECT_EQ(reopened.get_date_to(), Simple_date(2024, 3, 1));
}

TEST_F(Book_editing_test, RenamedBookOpensByItsNewName)
{
  // The returned book is dropped and closed at once, but its folder and name remain, and that is
  // enough to make the name taken.
  create(u8"Andet");
  auto book = create();
  expect_refused(book, [](Book& b) { b.rename(u8"Andet"); }, "Et regnskab med navnet \"Andet\" findes allerede");

  // The name is stored without the space and the tab around it, in the book, its comment and its
  // master data alike.
  book.rename(u8" Ravn ApS 2024-2025\t");
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024-2025");
  EXPECT_EQ(last_comment(book), u8"Regnskabets navn ændret fra 'Ravn ApS 2024' til 'Ravn ApS 2024-2025'");
  EXPECT_EQ(book.get_metadata().get_book_name(), u8"Ravn ApS 2024-2025");
  // The old name must be gone from the list, so that one book is not offered under two names.
  EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"Andet", u8"Ravn ApS 2024-2025"}));
  book = Book();
  EXPECT_EQ(open(u8"Ravn ApS 2024-2025").get_book_name(), u8"Ravn ApS 2024-2025");
}

TEST_F(Book_editing_test, NextPeriodsNameRaisesEveryStandAloneYear)
{
  // Views instead of strings let the table of cases be constexpr.
  struct Case {
    std::u8string_view name;
    std::u8string_view next;
  };
  // A number is raised when it has four digits and stands alone as a word: both years of 2023-2024
  // go up, while the 25 in 2024/25 has two digits and stays. A letter, a digit or an underscore
  // next to the number makes it part of a longer word. 1899 and 2100 lie outside the years that
  // are raised and are kept as they are.
  constexpr Case cases[] = {
      {u8"Ravn ApS 2024", u8"Ravn ApS 2025"},
      {u8"Regnskab 2023-2024", u8"Regnskab 2024-2025"},
      {u8"2024/25 Ravn", u8"2025/25 Ravn"},
      {u8"Ravn ApS", u8""},
      {u8"Ravn 1899 og 2100", u8"Ravn 1899 og 2100"},
      {u8"abc2024", u8""},
      {u8"2024_1 Ravn", u8""},
      {u8"Ravn 12024", u8""},
      // Letters of any script are part of a word, dashes of any kind are not.
      {u8"Bødker2024", u8""},
      {u8"Bødker 2024–2025", u8"Bødker 2025–2026"},
      // No book can be dated after 2099.
      {u8"Ravn 2099", u8"Ravn "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(std::u8string(c.name)));
    // The name alone decides the result, so the same dates and chart serve for each case.
    Book const book(std::u8string(c.name), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(), {}, {},
                    Journal());
    EXPECT_EQ(book.compose_new_book_name(), c.next);
  }
}

TEST_F(Book_editing_test, WriteProtectionIsRecordedEachWay)
{
  auto book = create();
  book.set_read_only(true);
  EXPECT_TRUE(book.is_read_only());
  EXPECT_EQ(last_comment(book), u8"Skrivebeskyttet");
  // Taken once the protection is in place; protecting the book a second time must write neither a
  // file nor another comment.
  auto const folder = tree(home.path());
  book.set_read_only(true);
  EXPECT_EQ(tree(home.path()), folder);

  book = Book();
  // Opened into the same variable, because the protection read from the folder is lifted next.
  book = open(u8"Ravn ApS 2024");
  EXPECT_TRUE(book.is_read_only());
  book.set_read_only(false);
  EXPECT_EQ(last_comment(book), u8"Skrivebeskyttelse ophævet");
  book = Book();
  EXPECT_FALSE(open(u8"Ravn ApS 2024").is_read_only());
}

TEST_F(Book_editing_test, ClosingIsStampedWithoutAComment)
{
  auto book = create();
  // Both this and the journal are copied before the closing: the uuid has to change while the
  // entries have to stay equal.
  auto const identity = book.get_metadata().get_current_uuid();
  auto const entries = book.cget_journal().get_all_entries();
  book.set_closed();
  EXPECT_TRUE(book.is_closed());
  EXPECT_NE(book.get_metadata().get_current_uuid(), identity);
  EXPECT_EQ(book.cget_journal().get_all_entries(), entries);
  // Closing a closed book again is no change and must leave the files alone, stamps included.
  auto const folder = tree(home.path());
  book.set_closed();
  EXPECT_EQ(tree(home.path()), folder);
  book = Book();
  EXPECT_EQ(open(u8"Ravn ApS 2024").get_metadata().get(Metadata::book_closed_label), u8"ja");
}

TEST_F(Book_editing_test, LiftingTheProtectionOfAnOlderBookUpgradesItWhole)
{
  // A write-protected book of an older file version is opened as it is.
  auto const make = [this](Ravnbok_user_files& files) {
    // Declared outside the inner block because the path is needed after the book is gone. The
    // block closes the book before its master data is edited behind its back.
    fs::path folder;
    {
      auto const book = create(files, u8"Gammel");
      folder = folder_of(book);
    }
    edit_metadata(folder, [](Metadata& m) {
      m.set_file_layout_version(3);
      m.set_read_only_flag(true);
    });
    return open(files, u8"Gammel");
  };
  auto book = make(user_files);
  // Opening must not upgrade a protected book by itself; otherwise the change to version 4 below
  // would prove nothing.
  ASSERT_EQ(book.get_metadata().get_file_layout_version(), 3);
  auto const folder = folder_of(book);
  book.set_read_only(false);
  EXPECT_EQ(book.get_metadata().get_file_layout_version(), 4);
  EXPECT_EQ(last_comment(book), u8"Skrivebeskyttelse ophævet");
  for (auto const& entry : fs::directory_iterator(folder)) {
    // The checksum files hold the fingerprints and have none of their own, and folders have none
    // either.
    if (!entry.is_regular_file() || entry.path().extension() == ".checksum") continue;
    SCOPED_TRACE(entry.path().string());
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(entry.path(), false));
  }
  for (auto const& entry : fs::directory_iterator(folder.parent_path())) {
    auto const name = entry.path().filename().string();
    // The book is still open here, so lock files may be present. Another name starting with a
    // tilde would be something the upgrade left behind.
    EXPECT_TRUE(!name.starts_with('~') || name.ends_with(".lock")) << name;
  }
  auto const image = memory_image(book);
  book = Book();
  EXPECT_EQ(memory_image(open(u8"Gammel")), image);

  // The fault hook is set after make has run, so the aging of the book is never disturbed and only
  // the upgrade meets the failing calls.
  expect_all_or_nothing(make, [](Book& b) { b.set_read_only(false); });
}

TEST_F(Book_editing_test, PeriodChangeIsAllOrNothing)
{
  // Both dates differ from the present ones, so each try covers two comments and two master data
  // values in one change.
  expect_all_or_nothing([this](Ravnbok_user_files& files) { return create(files); },
                        [](Book& b) { b.change_dates(Simple_date(2023, 12, 1), Simple_date(2024, 11, 30)); });
}

// The index was renamed before the book's own files were written; when one
// of those writes failed, the index named the book by a name that its master
// data did not hold, and the book could not be opened by either name.
TEST_F(Book_editing_test, RenameFailingAfterTheIndexPutsTheIndexBack)
{
  int const tries = expect_all_or_nothing([this](Ravnbok_user_files& files) { return create(files); },
                                          [](Book& b) { b.rename(u8"Ravn ApS 2024-2025"); });
  // Try n fails call n, and the last try is the one that meets no fault. More than 20 tries thus
  // means that at least 20 calls in turn were made to fail.
  EXPECT_GT(tries, 20) << "too few writes were seen to have tried the book's own";
}

// The master data view saved a new name and then had the period refused:
// the book was renamed in its index and printouts while the view still
// offered the old name.
TEST_F(Book_editing_test, MasterDataChangeChecksEveryValueBeforeWritingAny)
{
  // Exists only to make the name "Andet" taken.
  create(u8"Andet");
  auto book = create(u8"Ravn ApS 2024", true);
  // Starts from the book's present values and lets the caller alter a few, so a case shows just
  // what it changes. The values are read when wanted is called, and the result is a copy that does
  // not follow the book.
  auto const wanted = [&book](auto&& edit) {
    Book::Master_data data{book.get_book_name(), book.get_date_from(), book.get_date_to(),
                           book.get_next_invoice_number(), book.is_read_only()};
    edit(data);
    return data;
  };
  struct Case {
    Book::Master_data data;
    std::string message;
  };
  // Each case joins a wrong value to at least one acceptable change, so writing values as they are
  // checked would leave a trace that expect_refused finds. In the first, the end 2023-12-31 lies
  // before the start 2024-01-01 while the name is free. In the second, the period is fine and the
  // name is taken.
  Case const refused[] = {
      {wanted([](auto& d) {
         d.name = u8"Ravn ApS 2024-25";
         d.last_day = Simple_date(2023, 12, 31);
       }),
       "Slutdato for regnskabet skal være senere end startdato"},
      {wanted([](auto& d) {
         d.last_day = Simple_date(2025, 6, 30);
         d.name = u8"Andet";
       }),
       "Et regnskab med navnet \"Andet\" findes allerede"},
      {wanted([](auto& d) {
         d.name = u8"Ravn ApS 2024-25";
         d.next_invoice_number = Invoice_number();
         d.read_only = true;
       }),
       "Ugyldig værdi for næste fakturanummer"},
  };
  for (auto const& c : refused) {
    SCOPED_TRACE(c.message);
    expect_refused(book, [&c](Book& b) { b.change_master_data(c.data); }, c.message);
  }

  // All four at once: renamed first, protected last.
  book.change_master_data(wanted([](auto& d) {
    d.name = u8"Ravn ApS 2024-25";
    d.last_day = Simple_date(2025, 6, 30);
    d.next_invoice_number = Invoice_number(40);
    d.read_only = true;
  }));
  auto const& entries = book.cget_journal().get_all_entries();
  // Guards the step back of four entries below, which would leave the journal if it were shorter.
  ASSERT_GE(entries.size(), 4u);
  std::vector<std::u8string> comments;
  for (auto entry = entries.end() - 4; entry != entries.end(); ++entry) comments.push_back(entry->text);
  // The start date was passed on unchanged and so gets no comment; the order of the four lines is
  // the order in which the changes are made.
  EXPECT_EQ(comments, (std::vector<std::u8string>{u8"Regnskabets navn ændret fra 'Ravn ApS 2024' til 'Ravn ApS 2024-25'",
                                                  u8"Slutdato ændret fra 2024-12-31 til 2025-06-30",
                                                  u8"Næste fakturanummer ændret fra F2 til F40", u8"Skrivebeskyttet"}));
  EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"Andet", u8"Ravn ApS 2024-25"}));
  // Compares all that the files hold, so a value changed in memory but not written would show
  // after reopening.
  auto const image = memory_image(book);
  book = Book();
  EXPECT_EQ(memory_image(open(u8"Ravn ApS 2024-25")), image);
}

TEST_F(Book_editing_test, MasterDataChangeIsAllOrNothing)
{
  // Debtor accounting is on so that the invoice number can be part of the change. Name, end date,
  // number and protection all differ from the new book's, which puts the writes of four changes
  // under the faults.
  int const tries = expect_all_or_nothing(
      [this](Ravnbok_user_files& files) { return create(files, u8"Ravn ApS 2024", true); },
      [](Book& b) {
        // The start date is read from the book itself and therefore counts as unchanged.
        b.change_master_data({u8"Ravn ApS 2024-25", b.get_date_from(), Simple_date(2025, 6, 30), Invoice_number(40),
                              true});
      });
  EXPECT_GT(tries, 20) << "too few writes were seen to have tried the book's own";
}

TEST_F(Book_editing_test, ChartChangeAndClosingAreAllOrNothing)
{
  auto const make = [this](Ravnbok_user_files& files) { return create(files); };
  // Two accounts in one call, so a fault must not leave the chart with only the first of them.
  expect_all_or_nothing(make, [](Book& b) { b.add_accounts({account(1300, u8"Husleje"), account(1400, u8"El")}); });
  expect_all_or_nothing(make, [](Book& b) { b.set_closed(); });
}

TEST_F(Book_editing_test, EveryChangeOfTheEmptyBookIsAFatalErrorNamingItself)
{
  struct Case {
    std::string name;
    std::function<void(Book&)> change;
  };
  // Includes calls that would have nothing to write, such as an empty list of accounts, and calls
  // that only read. For the VAT codes, the check of the book has to come before the named file is
  // looked at, or the message would be another.
  Case const cases[] = {
      {"add_account", [](Book& b) { b.add_account(account(1200, u8"Porto")); }},
      {"add_accounts", [](Book& b) { b.add_accounts({}); }},
      {"update_account", [](Book& b) { b.update_account(account(1100, u8"Fragt")); }},
      {"delete_account", [](Book& b) { b.delete_account(Account(1100)); }},
      {"get_result_account", [](Book& b) { b.get_result_account(); }},
      {"get_carried_result_account", [](Book& b) { b.get_carried_result_account(); }},
      {"refresh_vat_codes", [](Book& b) { b.refresh_vat_codes("momskoder.csv"); }},
      {"change_dates", [](Book& b) { b.change_dates(Simple_date(2024, 1, 1), Simple_date(2024, 12, 31)); }},
      {"rename", [](Book& b) { b.rename(u8"Nyt"); }},
      {"compose_new_book_name", [](Book& b) { b.compose_new_book_name(); }},
      {"set_read_only", [](Book& b) { b.set_read_only(true); }},
      {"set_closed", [](Book& b) { b.set_closed(); }},
  };
  for (auto const& c : cases) {
    // A new empty book for each case, changed only in the child process that EXPECT_EXIT starts;
    // the test process itself goes on.
    Book book;
    EXPECT_EXIT(c.change(book), testing::ExitedWithCode(1), "Fejl detekteret i " + c.name + ": .*is_valid\\(\\)");
  }
}

// A file the user picks is read on the window's thread: a pipe picked as a
// voucher file, as post-close entries or as an own chart, or a link to one,
// held the window for good; a link to /dev/zero was read without end, and a
// folder was refused as a failed read. Each is refused at once by name,
// before a byte is read, and the book stays as it was. A stored voucher
// file copied out that something outside made a pipe held the copy too,
// and a link to /dev/zero there was blamed on the copy made.
TEST_F(Book_editing_test, AFilePickedThatIsNoRegularFileIsRefusedAtOnceByName)
{
  auto book = create();
  // Both folders lie apart from the book's home, so what is put into them cannot disturb the
  // comparison of the home folder at the end.
  test_support::Temp_dir picked_from;
  test_support::Temp_dir elsewhere;
  // One way of handing a picked path to the program, together with how its refusal is worded. The
  // wording is a function because it depends on the kind of thing found at the path.
  struct Place {
    char const* what;
    std::function<void(fs::path const&)> read;
    // The refusal, from the quoted file and the end of Regular_file's.
    std::function<std::string(std::string const& file, std::string const& why)> refusal;
  };
  auto const as_read = [](std::string const& file, std::string const& why) { return "Filen " + file + " " + why; };
  // Charts and VAT codes put the role of the file in front and then name the file a second time.
  // The role is copied into the returned function, which outlives this call.
  auto const as_plain_file = [](std::string role) {
    return [=](std::string const& file, std::string const& why) {
      return "Fejl ved læsning af fil med " + role + ", " + file + ":\nFilen " + file + " " + why;
    };
  };
  // The first two go through the book; the chart, the VAT codes and the copy need no book and are
  // called directly.
  Place const places[] = {
      {"a voucher file attached",
       [&](fs::path const& file) { book.add_daybook_voucher(voucher_fixtures::number("1"), file); }, as_read},
      {"post-close entries imported", [&](fs::path const& file) { book.import_daybook_entries(file); }, as_read},
      {"an own chart", [](fs::path const& file) { Layout{file}; }, as_plain_file("kontoplan")},
      {"VAT codes", [](fs::path const& file) { Vat_codes{file}; }, as_plain_file("momskoder")},
      {"a stored voucher file copied out",
       [&](fs::path const& file) { copy_file_or_throw(file, picked_from / "ud.pdf"); },
       [](std::string const& file, std::string const& why) {
         // The copy has wording of its own and tells only a folder from the rest, so the ending of
         // the general reason decides which of its two sentences is expected.
         return "Filen " + file + " kunne ikke læses: " +
                (why.ends_with("folder") ? "det er en folder, ikke en fil" : "det er ikke en almindelig fil");
       }},
  };
  auto const picked = picked_from / "valgt.pdf";
  auto const before = tree(home.path());
  // Puts one kind of thing after another at the same path and tries all five places on each. A
  // read that waited on a pipe would keep the test from finishing instead of failing it.
  test_support::with_each_kind_at(picked, elsewhere.path(), [&](test_support::Not_a_file const& kind) {
    for (auto const& place : places) {
      SCOPED_TRACE(place.what);
      EXPECT_EQ(test_support::refusal_of([&] { place.read(picked); }),
                place.refusal("\"" + picked.string() + "\"", kind.why));
    }
  });
  EXPECT_EQ(tree(home.path()), before);
  // The refused copy must not leave a target file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(picked_from / "ud.pdf"));
}

}  // namespace
