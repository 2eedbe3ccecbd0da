/*
 * Tests how a book's accounts take over ERST numbers from another chart. plan_erst_numbers
 * compares the book's chart with the source and yields the changes; apply_erst_numbers then
 * carries them out account by account and puts its questions to scripted answers. The prepared
 * book and the source text are matched so that missing, equal and differing numbers occur. A book
 * is locked while a Book object holds it, so the tests let go of theirs before opening it again.
 */
#include "ravnbok_gui/registers/erst_numbers_plan.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/erst_layout.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/ravnbok_gui/scripted_questions.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using quorix::test::Asked;
using quorix::test::Scripted_questions;

namespace {

using Account = Account_number;

ERST_layout small_erst_chart()
{
  // The questions quote these names after the numbers, for instance 400 as Gæld, so a name changed
  // here changes the expected texts below.
  std::istringstream in(
      "1;;Nettoomsætning\n"
      "100;Overskrift;AKTIVER\n"
      "200;;Bank\n"
      "300;Overskrift;PASSIVER\n"
      "400;;Gæld\n"
      "500;;Øreafrunding/kassedifferencer\n");
  return ERST_layout(in);
}

// The other chart: 1000 and 1100 get numbers, the bank has the book's own,
// 6000 and 7000 other ones; 5600 is missing and 9000 is the other's alone.
constexpr std::string_view source_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Omsætning;i;;;;;1\n"
    "1100;Fragt;o;;;;;1\n"
    "1500;Overskrift;t\n"
    "1900;Periodens resultat;si;;;1000\n"
    "5820;Bank;a;;;;;200\n"
    "6000;Salgsmoms;p;;;;;500\n"
    "7000;Årets resultat;p;;;;;1\n"
    "9000;Andet;a;;;;;200\n";

std::u8string const stop_button = u8"Afbryd (Esc)";

class Erst_numbers_test : public book_edit_fixture::Book_edit_test {
protected:
  Layout source() const
  {
    std::istringstream in{std::string(source_text)};
    return Layout(in);
  }

  // The account with the ERST number (0: none) and, when given, shortcuts.
  static void set_erst(Book& book, long number, long erst, std::vector<std::u8string> shortcuts = {})
  {
    auto const a = book.cget_layout().get_account_description(Account(number));
    // An empty list means that the account keeps its own shortcuts, so this helper cannot clear
    // them.
    if (shortcuts.empty()) shortcuts = a.get_shortcuts();
    // The description is replaced as a whole, so the fields that shall stay are passed on from the
    // old one.
    book.update_account(Account_description(a.get_account_number(), a.get_account_name(), a.get_account_type(),
                                            shortcuts, a.get_vat_code(), a.get_sum_from(),
                                            a.get_display_balance_in_daybook(),
                                            erst ? ERST_number(erst) : ERST_number()));
  }

  // The book's chart with its own numbers on the bank, the VAT account and
  // the carried result, and two shortcuts on freight.
  Book prepared(std::u8string const& name = u8"Ravn ApS 2024")
  {
    auto book = create(name);
    set_erst(book, 1100, 0, {u8"fr", u8"frgt"});
    // 200 is also the source's number for 5820, which keeps the bank out of the plan. The 400 on
    // 6000 and 7000 differs from the source's 500 and 1, so these two lead to questions.
    set_erst(book, 5820, 200);
    set_erst(book, 6000, 400);
    set_erst(book, 7000, 400);
    return book;
  }

  static long erst_of(Book const& book, long number)
  {
    // An account without an ERST number gives 0 here, which the test of the refused update relies
    // on.
    return book.cget_layout().get_account_description(Account(number)).erst_account_number_mapping().get_value();
  }

  ERST_layout const erst = small_erst_chart();
};

TEST(Erst_numbers, TheSourcesAreAnotherBookThenTheInstalledChartsDescending)
{
  // Descending by bytes gives b (0x62), a (0x61), then M (0x4D), so the capital letter lands after
  // the small ones. The entry for another book is not sorted in with the files.
  EXPECT_EQ(erst_source_choices({u8"b.csv", u8"Mindre virksomhed.csv", u8"a.csv"}),
            (std::vector<std::u8string>{u8"-- Opdatér fra kontoplan i et eksisterende regnskab", u8"b.csv", u8"a.csv",
                                        u8"Mindre virksomhed.csv"}));
  EXPECT_EQ(erst_source_choices({}), std::vector<std::u8string>{std::u8string(other_book_chart_choice)});
}

TEST_F(Erst_numbers_test, ThePlanHoldsTheProperAccountsWhoseNumberDiffers)
{
  auto const book = prepared();
  std::vector<std::pair<long, long>> planned;
  for (auto const& change : plan_erst_numbers(book.cget_layout(), source()))
    planned.emplace_back(change.account.get_account_number().get_value(), change.source.get_value());
  // 1500 and 1900 are no proper accounts, 5600 is missing from the source,
  // 5820 has the same number already.
  EXPECT_EQ(planned, (std::vector<std::pair<long, long>>{{1000, 1}, {1100, 1}, {6000, 500}, {7000, 1}}));
}

TEST_F(Erst_numbers_test, MissingNumbersAreFilledInAndOwnNumbersOverwrittenOnlyWhenTheUserSays)
{
  auto book = prepared();
  auto const plan = plan_erst_numbers(book.cget_layout(), source());
  // Answers count the buttons from 1: 3 overwrites the 400 of account 6000 with 500, and 2 keeps
  // the 400 of account 7000. Accounts 1000 and 1100 have no number yet and use up no answer.
  Scripted_questions questions({3, 2});
  EXPECT_TRUE(apply_erst_numbers(book, plan, erst, questions.function()));

  EXPECT_EQ(erst_of(book, 1000), 1);
  EXPECT_EQ(erst_of(book, 1100), 1);
  EXPECT_EQ(erst_of(book, 6000), 500);
  EXPECT_EQ(erst_of(book, 7000), 400);
  // A new number must not cost the account its other fields; the two shortcuts set in prepared
  // show that they survive.
  EXPECT_EQ(book.cget_layout().get_account_description(Account(1100)).get_shortcuts(),
            (std::vector<std::u8string>{u8"fr", u8"frgt"}));
  EXPECT_EQ(questions.asked,
            (std::vector<Asked>{{u8"Konto 6000, Salgsmoms,\n har ERST-konto 400, Gæld\n"
                                 u8"Skal dette overskrives med ERST-konto\n500, Øreafrunding/kassedifferencer\n?",
                                 {stop_button, u8"&Behold nuværende", u8"O&verskriv"}},
                                {u8"Konto 7000, Årets resultat,\n har ERST-konto 400, Gæld\n"
                                 u8"Skal dette overskrives med ERST-konto\n1, Nettoomsætning\n?",
                                 {stop_button, u8"&Behold nuværende", u8"O&verskriv"}}}));

  // The book's folder holds what was saved.
  auto const name = book.get_book_name();
  // The name is copied first, then this assignment drops the book and its lock. The check below
  // thus reads the folder and not the object that was changed.
  book = Book();
  EXPECT_EQ(erst_of(open(name), 6000), 500);
}

TEST_F(Erst_numbers_test, StoppingKeepsWhatWasAlreadySaved)
{
  // 1 is the stop button and 0 a question closed without a choice; both must end the run the same
  // way. The two passes create their books in the same fixture, hence a separate name for each.
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    auto book = prepared(answer ? u8"Stoppet" : u8"Lukket");
    Scripted_questions questions({answer});
    EXPECT_FALSE(apply_erst_numbers(book, plan_erst_numbers(book.cget_layout(), source()), erst,
                                    questions.function()));
    // Account 1000 needed no question and was saved before the stop at 6000. Account 7000 is never
    // reached, so a single question is recorded.
    EXPECT_EQ(erst_of(book, 1000), 1);
    EXPECT_EQ(erst_of(book, 6000), 400);
    EXPECT_EQ(erst_of(book, 7000), 400);
    EXPECT_EQ(questions.asked.size(), 1u);
  }
}

TEST_F(Erst_numbers_test, ARefusedUpdateIsAskedAboutAndMayBeIgnored)
{
  auto book = prepared();
  // Set after prepared, whose own updates need a book that can be written.
  book.set_read_only(true);
  auto const plan = plan_erst_numbers(book.cget_layout(), source());
  // The account name is the book's Salg and not the source's Omsætning. The third button text is
  // empty, so the user has two choices here, unlike the three when a number would be overwritten.
  Asked const first{u8"Fejl ved opdatering af konto 1000, Salg\n med ERST-konto 1, Nettoomsætning:\n"
                    u8"Regnskabet er skrivebeskyttet",
                    {stop_button, u8"&Ignorér fejlen og fortsæt", u8""}};

  // Ignore the first failure, then stop at the second.
  Scripted_questions questions({2, 1});
  EXPECT_FALSE(apply_erst_numbers(book, plan, erst, questions.function()));
  ASSERT_EQ(questions.asked.size(), 2u);
  EXPECT_EQ(questions.asked[0], first);
  EXPECT_TRUE(questions.asked[1].text.starts_with(u8"Fejl ved opdatering af konto 1100, Fragt\n"));
  // The refused number must not stay behind in the book in memory either.
  EXPECT_EQ(erst_of(book, 1000), 0);
}

TEST_F(Erst_numbers_test, AnotherBooksChartIsReadUnderItsLockWhichIsThenLetGo)
{
  auto other = create(u8"Andet 2024");
  set_erst(other, 1000, 1);
  // The variable other still holds the book and its lock, so reading the chart is refused until
  // the assignment below lets go.
  EXPECT_THROW_MSG(read_other_book_chart(user_files, u8"Andet 2024"), std::runtime_error,
                   "Regnskabet 'Andet 2024' kunne ikke åbnes - det er i brug");
  other = Book();

  auto const chart = read_other_book_chart(user_files, u8"Andet 2024");
  EXPECT_EQ(chart.get_account_description(Account(1000)).erst_account_number_mapping(), ERST_number(1));
  // The lock is let go: the book opens.
  EXPECT_TRUE(open(u8"Andet 2024").is_valid());

  // A chart that fails its checksum is refused.
  auto const folder = user_files.get_book(u8"Andet 2024").get_book_folder();
  // One added line break is enough, as the content then no longer matches the checksum stored for
  // it.
  test_support::write_file(folder / "kontoplan.csv", test_support::read_file(folder / "kontoplan.csv") + "\n");
  EXPECT_THROW(read_other_book_chart(user_files, u8"Andet 2024"), std::runtime_error);
}

}  // namespace
