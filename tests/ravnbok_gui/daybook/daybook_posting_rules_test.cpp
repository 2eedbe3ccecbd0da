/*
 * Pins down how the daybook's rows become postings, which entries carry a closed period into the
 * next one, and how moved voucher files are listed in the printout. Rows go through check_daybook,
 * and the postings it returns are what post_close_entries works on. A refusal is told apart by its
 * exception: a daybook_error carries a line number, while a refusal that a setting can lift
 * arrives as another std::runtime_error with the whole text. The fixture's book covers 2024 and
 * has already posted vouchers 17, F7 and 19, which the expected numbers and refusals depend on.
 */
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/daybook_check.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

// GoogleTest builds the fixture anew for each test, so a setting changed in one test does not
// reach the next.
class Daybook_posting_rules : public testing::Test {
protected:
  Test_book test_book;
  Book const& book = test_book.book;
};

TEST_F(Daybook_posting_rules, RefusalsThatAPermissionLiftsSayHow)
{
  // Test_book lets late entries through, so the third case needs this turned off. The first two
  // rows are just as old, yet expect other texts: the checks for a used number and for the year's
  // last day therefore come before the one for age.
  test_book.temporary.allow_late_entries = false;
  struct Case {
    Daybook_entry row;
    std::string text;
  };
  Case const cases[] = {
      {row("17", "2024-04-02", "1300", "", "1,00", "", "b"),
       "Kassekladde linje 1: Bilagsnummer 17 er allerede benyttet.\n"
       "Det er oftest en fejl at lave nye posteringer for et eksisterende bilag.\n"
       "Hvis du ved, hvad du gør, kan du åbne for denne type posteringer\n"
       "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"."},
      {row("20", "2024-12-31", "1300", "", "1,00", "", "b"),
       "Kassekladde linje 1: Postering på første eller sidste dag i regnskabsåret bør forbeholdes revisor\n"
       "Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
       "revisor til brug for primo- og ultimoposteringer.\n"
       "Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
       "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\""},
      {row("20", "2024-04-02", "1300", "", "1,00", "", "b"),
       "Kassekladde linje 1: Bilagets dato ligger mere end 60 dage tilbage\n"
       "\n"
       "Bogføring af et bilag skal ske snarest muligt!\n"
       "Du kan åbne for bogføring af \"ældre\" bilag under\n"
       "\"Indstillinger\" -> \"Midlertidige indstillinger\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      check_daybook(book, {c.row}, nullptr);
      ADD_FAILURE() << "not refused";
    } catch (Journal::daybook_error const& e) {
      // A daybook_error has to be caught ahead of std::runtime_error, or the general handler could
      // take it and hide that the refusal kept its line.
      ADD_FAILURE() << "kept its line: " << e.what();
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST_F(Daybook_posting_rules, OtherRefusalsKeepTheirLine)
{
  try {
    check_daybook(book, {row("20", "2024-04-02", "1300", "", "1,00", "", "b"), row("21", "2024-04-02", "1300", "", "1,00", "", "b", "")},
                  nullptr);
    ADD_FAILURE() << "not refused";
  } catch (Journal::daybook_error const& e) {
    EXPECT_EQ(e.line_number, 2u);
    EXPECT_STREQ(e.what(), "Kassekladde linje 2: Tekst mangler");
  }
}

TEST_F(Daybook_posting_rules, ACheckThatPassesGivesThePostingsAndWarnings)
{
  std::ostringstream warnings;
  auto const postings = check_daybook(book, {row("20", "2024-04-02", "1300", "", "1,00", "", "b")}, &warnings);
  // The row names an account and a contra account, and 1300 has no VAT code, so the result is one
  // posting for each side and none for VAT.
  EXPECT_EQ(postings.size(), 2u);
  EXPECT_EQ(warnings.str(), "Der er ingen bilagsfil for bilag 20\n\n");
}

// Post-close entries once carried only expenses to the result; income stayed
// on its account, and the next period's opening balance came out wrong. An
// invoice number used to end the program.
TEST_F(Daybook_posting_rules, PostCloseEntriesCarryTheResult)
{
  // One row for each kind of target: an expense, an income with VAT, an invoice and an amount of
  // zero.
  auto const postings = check_daybook(book,
                                      {row("20", "2024-11-02", "1300", "", "100,00", "", "b", "Husleje"),
                                       row("21", "2024-11-03", "1000", "U", "", "1.000,00", "b", "Salg"),
                                       row("22", "2024-11-04", "F7", "", "", "500,00", "b", "Indbetaling"),
                                       row("23", "2024-11-05", "1300", "", "0,00", "", "b", "Nul")},
                                      nullptr);
  // Expenses and income land on 7000, while 5820, 6000 and F7 keep their own lines. The sale of
  // 1.000,00 includes 25 % VAT: 1.000 * 25 / 125 = 200 goes to 6000 and 800 to the result. The
  // entries share voucher 1 on the day after the period ends, and the row of zero is kept.
  std::vector<Daybook_entry> const expected{
      row("1", "2025-01-01", "7000", "", "100,00", "", "", "Husleje"),
      row("1", "2025-01-01", "5820", "", "", "100,00", "", "Husleje"),
      row("1", "2025-01-01", "7000", "", "", "800,00", "", "Salg"),
      row("1", "2025-01-01", "6000", "", "", "200,00", "", "Salg"),
      row("1", "2025-01-01", "5820", "", "1.000,00", "", "", "Salg"),
      row("1", "2025-01-01", "F7", "", "", "500,00", "", "Indbetaling"),
      row("1", "2025-01-01", "5820", "", "500,00", "", "", "Indbetaling"),
      row("1", "2025-01-01", "7000", "", "0,00", "", "", "Nul"),
      row("1", "2025-01-01", "5820", "", "0,00", "", "", "Nul"),
  };
  EXPECT_EQ(post_close_entries(book, postings), expected);
}

TEST(Daybook_post_close, AChartWithoutCarriedResultIsRefused)
{
  // No account here has the shortcut "&or", so the expense posted below has nowhere to be carried.
  std::istringstream chart("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                           "1300;Husleje;o\n"
                           "5820;Bank;a\n");
  Book const book(u8"Uden resultat", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), Layout(chart), {}, {},
                  Journal());
  EXPECT_THROW_MSG(post_close_entries(book, {posting("1", "2024-03-01", "1300", "1,00")}), std::runtime_error,
                   "Fejl i kontoplan: Konto med navn \"&or\" eller \"årets resultat\" findes ikke");
}

TEST(Daybook_posted_files, ThePrintoutListsTheFilesThePostingMoved)
{
  // Without files the heading is left out too.
  EXPECT_EQ(posted_voucher_files_text({}), u8"");
  // The printed name is the original one; the sequence and the storage name, such as a.pdf, do not
  // appear in the text.
  std::set<Daybook_voucher_record> const files{
      {Transaction_or_invoice_number(std::string("12")), 1, "faktura april.pdf", u8"a.pdf"},
      {Transaction_or_invoice_number(std::string("12")), 2, "kvittering.png", u8"b.png"},
      {Transaction_or_invoice_number(std::string("F7")), 1, "F7.pdf", u8"c.pdf"}};
  EXPECT_EQ(posted_voucher_files_text(files),
            u8"\nBilagsfiler:\nbilag 12, fil \"faktura april.pdf\"\nbilag 12, fil \"kvittering.png\"\n"
            u8"bilag F7, fil \"F7.pdf\"\n");
}

}  // namespace
