/*
 * Runs the rule checks for an invoice draft against a real book: the form, the invoice number,
 * double records, the posting itself and closing without posting, and also the choice of a
 * selected line. The fixture builds complete drafts and posts them, and a posted invoice stays in
 * the book for the rest of that test, so the order of statements within a test matters. A check
 * refuses by throwing std::runtime_error with an exact message and accepts by returning. Questions
 * to the user go through Scripted_questions, which hands out prepared answers and records what was
 * asked.
 */
#include "ravnbok_gui/invoicing/invoice_rules.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "tests/ravnbok_engine/invoice_book_fixture.hpp"
#include "tests/ravnbok_gui/scripted_questions.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::invoice_book_fixture;
using quorix::test::Asked;
using quorix::test::Scripted_questions;

namespace {

// Answers count from 1 in button order: 1 picks this one and stops, 2 picks the next and goes on,
// and 0 stops as well.
std::u8string const mistake = u8"Nej hov, det er en fejl! (Esc)";
std::u8string const on_purpose = u8"Det er med &vilje";

// Tests take a valid draft and change only what they are about, so a refusal can be traced to that
// one change.
class Invoice_rules_test : public Invoice_book_test {
protected:
  // An invoice to ravn of 100,00 + 25 % VAT, ready to post.
  Invoice_draft draft(long number = 1, Simple_date date = Simple_date(2024, 3, 1), bool credit_note = false) const
  {
    Invoice_draft d;
    d.invoice_number = Invoice_number(number);
    d.customer = ravn;
    d.items = {line(product(u8"timer", "100,00", 1000, u8"S"), chart())};
    d.invoice_date = date;
    // A credit note may lack a due date. An invoice of 2024-03-01 falls due on 2024-03-15.
    d.due_date = credit_note ? Simple_date() : date + Simple_date::Days(14);
    d.is_credit_note = credit_note;
    // Comes last because it reads the number and lines already set. The customer is not part of
    // it, so a test can swap the customer afterwards and keep the total.
    d.calculation = Invoice_calculation(book, d.invoice_number, date, d.items, credit_note);
    return d;
  }

  // Makes the draft an earlier invoice that later checks find in the book. A failed ASSERT in here
  // leaves only this helper; the calling test is marked as failed but carries on.
  void post(Invoice_draft const& d)
  {
    Daybook_vouchers no_files;
    bool committed = false;
    book.commit_invoice(d.record(), d.calculation.daybook_entries, no_files, true, committed);
    ASSERT_TRUE(committed);
  }
};

// Some cases break two things at once to pin the order. "no customer" also removes the date, yet
// the customer message must win; "no date" and "no due date" also remove the lines, which are
// checked last.
TEST_F(Invoice_rules_test, TheFormIsCheckedInOrder)
{
  Scripted_questions questions;
  struct Case {
    char const* name;
    void (*spoil)(Invoice_draft&);
    char const* message;
  };
  Case const cases[] = {
      {"no customer", [](Invoice_draft& d) { d.customer = Customer(); d.invoice_date = Simple_date(); },
       "Kunde ikke valgt"},
      {"no date", [](Invoice_draft& d) { d.invoice_date = Simple_date(); d.items.clear(); }, "Ugyldig fakturadato"},
      {"before the period", [](Invoice_draft& d) { d.invoice_date = Simple_date(2023, 12, 31); },
       "Fakturadato er udenfor regnskabsåret"},
      {"after the period", [](Invoice_draft& d) { d.invoice_date = Simple_date(2025, 1, 1); },
       "Fakturadato er udenfor regnskabsåret"},
      {"no due date", [](Invoice_draft& d) { d.due_date = Simple_date(); d.items.clear(); }, "Ugyldig forfaldsdato"},
      {"due before", [](Invoice_draft& d) { d.due_date = Simple_date(2024, 2, 29); },
       "Forfaldsdato kan ikke være før fakturadato"},
      {"credit note due before",
       [](Invoice_draft& d) {
         // Only a missing due date is excused for a credit note; one that is given must still not
         // precede the invoice date.
         d.is_credit_note = true;
         d.due_date = Simple_date(2024, 2, 29);
       },
       "Forfaldsdato kan ikke være før fakturadato"},
      {"no lines", [](Invoice_draft& d) { d.items.clear(); }, "Fakturalinjer mangler"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh draft for each case keeps one case's damage out of the next.
    auto d = draft();
    c.spoil(d);
    EXPECT_THROW_MSG(sanity_check(book, d, questions.function()), std::runtime_error, c.message);
  }

  // The period's first and last day, and a credit note without a due date.
  auto first = draft(1, Simple_date(2024, 1, 1));
  auto last = draft(1, Simple_date(2024, 12, 31));
  // The default of 14 days would give 2025-01-14; this instead shows that a due date equal to the
  // invoice date is accepted.
  last.due_date = last.invoice_date;
  auto const credit = draft(1, Simple_date(2024, 3, 1), true);
  for (auto const* d : std::vector<Invoice_draft const*>{&first, &last, &credit}) EXPECT_NO_THROW(sanity_check(book, *d, questions.function()));
  // The same object served the refused drafts above, so this covers them too.
  EXPECT_TRUE(questions.asked.empty());
}

TEST_F(Invoice_rules_test, AnInvoiceNumberThatIsUsedIsRefusedAndOneOutOfSequenceAsked)
{
  // No invoice yet: any number passes without a question.
  Scripted_questions none;
  check_invoice_number(book, Invoice_number(17), none.function());
  EXPECT_TRUE(none.asked.empty());

  // The sequence continues from 3 although 1 and 2 were never used, so 4 passes without a
  // question.
  post(draft(3));
  EXPECT_THROW_MSG(check_invoice_number(book, Invoice_number(3), none.function()), std::runtime_error,
                   "Fakturanummer er allerede anvendt!\n"
                   "Kontrollér opsætning af 'Næste fakturanummer' i regnskabets Stamdata");
  check_invoice_number(book, Invoice_number(4), none.function());
  EXPECT_TRUE(none.asked.empty());

  Asked const question{u8"Foregående fakturanummer var F3\nDette fakturanummer er ikke næstfølgende nummer\n",
                       {mistake, on_purpose, u8""}};
  // One number below the expected 4 and one above: 2 is unused, but is questioned just like 9.
  for (long number : {2, 9}) {
    SCOPED_TRACE(number);
    Scripted_questions going_on({2});
    check_invoice_number(book, Invoice_number(number), going_on.function());
    EXPECT_EQ(going_on.asked, std::vector<Asked>{question});
    for (int answer : {1, 0}) {
      Scripted_questions stopping({answer});
      EXPECT_THROW_MSG(check_invoice_number(book, Invoice_number(number), stopping.function()), std::runtime_error,
                       "Afbrudt - forkert fakturanummer\nRet opsætning i regnskabets Stamdata");
    }
  }
}

TEST_F(Invoice_rules_test, ADoubleRecordIsAskedAboutOncePerMatchingInvoice)
{
  post(draft(1));
  post(draft(2));

  Scripted_questions none;
  auto other_customer = draft(3);
  // The total stays 125,00, so the customer is the only difference from the posted invoices.
  other_customer.customer = krage;
  auto other_date = draft(3, Simple_date(2024, 3, 2));
  // Same customer, date and size, but a credit note: its signed total differs.
  auto const credit = draft(3, Simple_date(2024, 3, 1), true);
  for (auto const* d : std::vector<Invoice_draft const*>{&other_customer, &other_date, &credit})
    check_double_invoice_record(book, *d, none.function());
  EXPECT_TRUE(none.asked.empty());

  // Builds the expected question for one match; 100,00 plus 25 % VAT gives the 125,00.
  auto const text = [](char const* number) {
    return std::u8string(u8"Der er allerede registreret en faktura med nummer ") +
           std::u8string(as_u8string_view(std::string_view(number))) +
           u8" til\nRavn & Søn ApS\npå beløbet 125,00, udstedt 2024-03-01\n"
           u8"- altså samme dato og beløb som indeværende faktura. Dobbeltpostering??";
  };
  Scripted_questions going_on({2, 2});
  check_double_invoice_record(book, draft(3), going_on.function());
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(going_on.asked, (std::vector<Asked>{Asked{text("F1"), {mistake, on_purpose, u8""}},
                                                Asked{text("F2"), {mistake, on_purpose, u8""}}}));

  // Going on past F1 does not cover F2: the second answer still stops, after both questions were
  // asked.
  Scripted_questions stopping({2, 1});
  EXPECT_THROW_MSG(check_double_invoice_record(book, draft(3), stopping.function()), std::runtime_error,
                   "Afbrudt - mulig dobbeltpostering");
  EXPECT_EQ(stopping.asked.size(), 2u);

  // A credit note matching an earlier credit note names both as such.
  post(credit);
  // One answer is enough: F1 and F2 share customer and date, but their 125,00 does not match
  // -125,00, which leaves F3.
  Scripted_questions credit_question({2});
  check_double_invoice_record(book, draft(4, Simple_date(2024, 3, 1), true), credit_question.function());
  ASSERT_EQ(credit_question.asked.size(), 1u);
  EXPECT_EQ(credit_question.asked[0].text,
            u8"Der er allerede registreret en kreditnota med nummer F3 til\nRavn & Søn ApS\n"
            u8"på beløbet -125,00, udstedt 2024-03-01\n"
            u8"- altså samme dato og beløb som indeværende kreditnota. Dobbeltpostering??");
}

TEST_F(Invoice_rules_test, ThePostingCheckSaysWhereToLiftAPermission)
{
  Daybook_vouchers no_files;
  auto const ok = draft(1);
  EXPECT_EQ(check_invoice_posting(book, ok.calculation.daybook_entries, no_files, Invoice_number(1)).size(),
            ok.calculation.daybook_entries.size());

  // The form check accepts this date as inside the period; it is the posting check that refuses
  // it.
  auto const first_day = draft(1, Simple_date(2024, 1, 1));
  EXPECT_THROW_MSG(
      check_invoice_posting(book, first_day.calculation.daybook_entries, no_files, Invoice_number(1)),
      std::runtime_error,
      "Kassekladde linje 1: Postering på første eller sidste dag i regnskabsåret bør forbeholdes revisor\n"
      "Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
      "revisor til brug for primo- og ultimoposteringer.\n"
      "Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
      "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"");

  temporary.allow_late_entries = false;
  EXPECT_THROW_MSG(check_invoice_posting(book, ok.calculation.daybook_entries, no_files, Invoice_number(1)),
                   std::runtime_error,
                   "Kassekladde linje 1: Bilagets dato ligger mere end 60 dage tilbage\n\n"
                   "Bogføring af et bilag skal ske snarest muligt!\n"
                   "Du kan åbne for bogføring af \"ældre\" bilag under\n"
                   "\"Indstillinger\" -> \"Midlertidige indstillinger\"");
  // Has to be on again before the last check, which would otherwise throw over the date and never
  // reach the voucher number.
  temporary.allow_late_entries = true;

  // The number check refuses a used number first; reaching the journal with
  // one is a programming error.
  post(ok);
  // The entries were calculated for number 1, which is now used, so passing 2 does not help. The
  // call ends the process, and EXPECT_EXIT therefore runs it in a child process.
  EXPECT_EXIT(check_invoice_posting(book, ok.calculation.daybook_entries, no_files, Invoice_number(2)),
              testing::ExitedWithCode(1), "Der benyttes et allerede eksisterende bilagsnummer!");
}

TEST_F(Invoice_rules_test, ClosingAsksOnlyWhenACustomerOrLinesWouldBeLost)
{
  Invoice_draft clean;
  // A date and a number alone do not count as work to lose.
  clean.invoice_date = Simple_date(2024, 3, 1);
  clean.invoice_number = Invoice_number(5);
  Scripted_questions none;
  EXPECT_TRUE(clean.is_clean());
  EXPECT_TRUE(may_close_invoice(clean, none.function()));
  EXPECT_TRUE(none.asked.empty());

  Invoice_draft with_customer;
  with_customer.customer = ravn;
  Invoice_draft with_line;
  with_line.items.push_back(text_line(u8"Tak for handlen"));
  for (auto const* d : {&with_customer, &with_line}) {
    EXPECT_FALSE(d->is_clean());
    // One script serves the three calls below in turn: 1 and 0 keep the invoice open, 2 lets it
    // close.
    Scripted_questions questions({1, 0, 2});
    EXPECT_FALSE(may_close_invoice(*d, questions.function()));
    EXPECT_FALSE(may_close_invoice(*d, questions.function()));
    EXPECT_TRUE(may_close_invoice(*d, questions.function()));
    EXPECT_EQ(questions.asked.front(),
              (Asked{u8"Fakturaen er ikke bogført!", {u8"Tilbage til fakturaen (Esc)", u8"&Slet fakturaen", u8""}}));
  }
}

TEST_F(Invoice_rules_test, TheRecordOfACreditNoteCarriesANegativeTotal)
{
  auto const invoice = draft(1);
  EXPECT_EQ(invoice.record().total, Money(u8"125,00"));
  EXPECT_EQ(invoice.record().due_date, Simple_date(2024, 3, 15));
  auto const credit = draft(2, Simple_date(2024, 3, 1), true);
  auto const record = credit.record();
  EXPECT_EQ(record.total, Money(u8"-125,00"));
  EXPECT_EQ(record.customer_uuid, ravn.internal_uuid);
  EXPECT_EQ(record.invoice_number, Invoice_number(2));
  // The draft's default date is carried over as an invalid one, which is how a missing due date
  // shows in the record.
  EXPECT_FALSE(record.due_date.is_valid());
}

TEST(Invoice_rules, OnlyASingleSelectedRowHoldingALineIsActedOn)
{
  struct Case {
    bool valid;
    int top;
    int bottom;
    bool move_up;
    std::optional<std::size_t> line;
  };
  // With three lines, rows 0 to 2 hold one and row 3 is just past them. Row 0 can be acted on but
  // not moved up, while row 2 can. A range such as 0..1, an invalid selection or row -1 gives no
  // line.
  Case const cases[] = {
      {true, 1, 1, false, 1},  {true, 0, 0, false, 0}, {true, 0, 0, true, std::nullopt},
      {true, 2, 2, true, 2},   {true, 3, 3, false, std::nullopt}, {true, 0, 1, false, std::nullopt},
      {false, 1, 1, false, std::nullopt}, {true, -1, -1, false, std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << (c.move_up ? " up" : ""));
    EXPECT_EQ(selected_invoice_line(c.valid, c.top, c.bottom, 3, c.move_up), c.line);
  }
}

}  // namespace
