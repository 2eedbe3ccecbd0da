/*
 * Checks the way from invoice lines to sums per VAT code, totals and daybook entries, and from
 * there into the journal of a book. The lines are built from products with the chart and VAT codes
 * of the fixture, and one mixed set of them serves several tests, so its amounts recur as expected
 * values. A calculation keeps its totals with the same sign for invoice and credit note; the
 * difference lies in the debit and credit columns. The last test therefore negates the credit
 * note's total itself before it commits, and reads the balances back.
 */
#include "ravnbok_engine/invoice_calculation.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "tests/ravnbok_engine/invoice_book_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::invoice_book_fixture;

namespace {

Money kr(std::string_view text) { return Money(text); }

// Leaves only the code of each key, so that expected values can be written without rates and
// accounts. Two keys with the same code would fall together here, the later one winning;
// codes_in_order would show both.
std::map<std::u8string, Money> by_code(std::map<Vat_spec, Money> const& amounts)
{
  std::map<std::u8string, Money> result;
  for (auto const& [spec, amount] : amounts) result[spec.code] = amount;
  return result;
}

// Keeps the map's own order, which by_code loses by sorting anew. The VAT lines among the daybook
// entries are expected in this order too, H before S.
std::vector<std::u8string> codes_in_order(std::map<Vat_spec, Money> const& amounts)
{
  std::vector<std::u8string> codes;
  for (auto const& [spec, amount] : amounts) codes.push_back(spec.code);
  return codes;
}

class Invoice_calculation_test : public Invoice_book_test {
protected:
  // Units and unit prices, a discount, 25 % and 12,5 %, and VAT-free lines
  // of three kinds: no code, "-" and a code of rate 0; a text line between.
  std::vector<Invoice_item> mixed_lines() const
  {
    // By code: S is 2,5 × 850,00 - 212,50 = 1.912,50 and H is 3 × 99,95 = 299,85, both on account
    // 1000. The VAT-free lines on 1010 give 50,00 + 35,00 + 100,00 = 185,00. A changed price here
    // changes the expected values of several tests.
    return {line(product(u8"timer", "850,00", 1000, u8"S", u8"time"), chart(), 2.5),
            line(product(u8"rabat", "-212,50", 1000, u8"S"), chart()),
            text_line(u8"Leveret i marts"),
            line(product(u8"bog", "99,95", 1000, u8"H", u8"stk"), chart(), 3),
            line(product(u8"gebyr", "50,00", 1010, u8""), chart()),
            line(product(u8"porto", "35,00", 1010, u8"-"), chart()),
            line(product(u8"fri", "100,00", 1010, u8"U"), chart())};
  }
};

// Without a date nothing is calculated, even though there are lines to sum: the result equals an
// empty calculation but for the credit note flag, which is kept.
TEST_F(Invoice_calculation_test, EmptyAndDatelessCalculationsHoldValidZeros)
{
  for (bool credit_note : {false, true}) {
    SCOPED_TRACE(credit_note);
    Invoice_calculation const dateless(book, Invoice_number(1), Simple_date(), mixed_lines(), credit_note);
    Invoice_calculation empty;
    empty.is_credit_note = credit_note;
    for (auto const* c : std::vector<Invoice_calculation const*>{&dateless, &empty}) {
      EXPECT_EQ(c->is_credit_note, credit_note);
      EXPECT_TRUE(c->subtotals_less_vat_per_vat_code.empty());
      EXPECT_TRUE(c->vat_per_vat_code.empty());
      EXPECT_TRUE(c->daybook_entries.empty());
      for (auto amount : {c->vat_liable_subtotal, c->vat_total, c->vat_free_subtotal, c->invoice_total})
        EXPECT_EQ(amount, Money::nullvalue());
    }
  }

  // A date and no valid line: the debtor line alone, at zero.
  Invoice_calculation const nothing(book, Invoice_number(4), Simple_date(2024, 3, 1), {text_line(u8"Tak")}, false);
  // The debtor line is debited "0,00" rather than left blank, and its account is the invoice's own
  // number, F4.
  EXPECT_EQ(nothing.daybook_entries,
            (std::vector<Daybook_entry>{{u8"F4", u8"2024-03-01", u8"Faktura F4 total, heraf momsfri 0,00", u8"F4",
                                         u8"-", u8"0,00", u8"", u8""}}));
}

TEST_F(Invoice_calculation_test, AnInvoiceSumsPerAccountAndPerVatCodeAndBalances)
{
  Invoice_calculation const c(book, Invoice_number(7), Simple_date(2024, 3, 1), mixed_lines(), false);

  EXPECT_EQ(codes_in_order(c.subtotals_less_vat_per_vat_code),
            (std::vector<std::u8string>{u8"", u8"-", u8"H", u8"S", u8"U"}));
  EXPECT_EQ(by_code(c.subtotals_less_vat_per_vat_code),
            (std::map<std::u8string, Money>{{u8"", kr("50,00")},
                                            {u8"-", kr("35,00")},
                                            {u8"H", kr("299,85")},
                                            {u8"S", kr("1.912,50")},
                                            {u8"U", kr("100,00")}}));
  // 299,85 × 12,5 % = 37,48125; 1.912,50 × 25 % = 478,125, half an øre up.
  EXPECT_EQ(by_code(c.vat_per_vat_code),
            (std::map<std::u8string, Money>{{u8"H", kr("37,48")}, {u8"S", kr("478,13")}}));
  // The liable subtotal is 299,85 + 1.912,50 and the VAT 37,48 + 478,13, summed after rounding per
  // code. The total is 2.212,35 + 515,61 + 185,00 = 2.912,96.
  EXPECT_EQ(c.vat_liable_subtotal, kr("2.212,35"));
  EXPECT_EQ(c.vat_total, kr("515,61"));
  EXPECT_EQ(c.vat_free_subtotal, kr("185,00"));
  EXPECT_EQ(c.invoice_total, kr("2.912,96"));

  // Income comes first, one line per account, then VAT, one line per code even where codes share
  // account 6000, and the debtor line last. Rate 0 and no code give no VAT line. The four credits,
  // 2.212,35 + 185,00 + 37,48 + 478,13, equal the one debit. The texts are compared exactly, with
  // a point in the rate but a comma in the amounts.
  std::vector<Daybook_entry> const expected = {
      {u8"F7", u8"2024-03-01", u8"Faktura F7", u8"1000", u8"-", u8"", u8"2.212,35", u8""},
      {u8"F7", u8"2024-03-01", u8"Faktura F7", u8"1010", u8"-", u8"", u8"185,00", u8""},
      {u8"F7", u8"2024-03-01", u8"Faktura F7: moms, kode H, 12.5% af 299,85", u8"6000", u8"-", u8"", u8"37,48", u8""},
      {u8"F7", u8"2024-03-01", u8"Faktura F7: moms, kode S, 25% af 1.912,50", u8"6000", u8"-", u8"", u8"478,13", u8""},
      {u8"F7", u8"2024-03-01", u8"Faktura F7 total, heraf momsfri 185,00", u8"F7", u8"-", u8"2.912,96", u8"", u8""},
  };
  EXPECT_EQ(c.daybook_entries, expected);
}

// The same lines go into both documents, so the entries can be compared pairwise: amounts are
// alike, columns are swapped, and text and number are the credit note's own.
TEST_F(Invoice_calculation_test, ACreditNotePutsEveryAmountOnTheOtherSide)
{
  auto const lines = mixed_lines();
  Invoice_calculation const invoice(book, Invoice_number(7), Simple_date(2024, 3, 1), lines, false);
  Invoice_calculation const credit(book, Invoice_number(8), Simple_date(2024, 3, 1), lines, true);

  EXPECT_TRUE(credit.is_credit_note);
  EXPECT_EQ(credit.invoice_total, invoice.invoice_total);
  EXPECT_EQ(by_code(credit.vat_per_vat_code), by_code(invoice.vat_per_vat_code));
  // An assertion that stops the test, since the loop indexes both lists by the size of one.
  ASSERT_EQ(credit.daybook_entries.size(), invoice.daybook_entries.size());
  for (std::size_t i = 0; i < credit.daybook_entries.size(); ++i) {
    auto const& a = invoice.daybook_entries[i];
    auto const& b = credit.daybook_entries[i];
    EXPECT_EQ(b.debit, a.credit);
    EXPECT_EQ(b.credit, a.debit);
    EXPECT_TRUE(b.text.starts_with(u8"KREDITNOTA F8")) << as_string_view(b.text);
  }
  EXPECT_EQ(credit.daybook_entries.back().account, u8"F8");
}

TEST_F(Invoice_calculation_test, VatIsTakenOnEachCodesSubtotalAndRoundedHalfAwayFromZero)
{
  // Two lines of 0,10 at 25 %: 0,05 on the subtotal, not 0,03 + 0,03.
  auto const dime = product(u8"dime", "0,10", 1000, u8"S");
  Invoice_calculation const c(book, Invoice_number(1), Simple_date(2024, 3, 1),
                              {line(dime, chart()), line(dime, chart())}, false);
  EXPECT_EQ(c.vat_total, kr("0,05"));
  EXPECT_EQ(c.invoice_total, kr("0,25"));

  struct Case {
    std::string_view amount;
    float rate;
    std::string_view vat;
  };
  // 25 % of 0,02 is 0,005 and goes up to 0,01; for -0,02 it goes to -0,01, where rounding halves
  // upwards would give zero. 25 % of 0,01 is 0,0025, below the half, and is lost. The largest
  // amount gives 24.999.999,9975, where the carry runs through all the digits.
  constexpr Case cases[] = {
      {"0,02", 25, "0,01"},     {"-0,02", 25, "-0,01"},   {"0,01", 25, "0,00"},
      {"1,00", 12.5f, "0,13"},  {"-1,00", 12.5f, "-0,13"}, {"1.912,50", 25, "478,13"},
      {"0,00", 25, "0,00"},     {"100,00", 0, "0,00"},    {"99.999.999,99", 25, "25.000.000,00"},
      // 65,00 × 7,7 % is exactly 5,005: the rate counts as written, though
      // a float holds 7,7 a little below it and would lose the half øre.
      {"65,00", 7.7f, "5,01"},  {"-65,00", 7.7f, "-5,01"},
  };
  for (auto const& x : cases) {
    SCOPED_TRACE(testing::Message() << x.amount << " at " << x.rate);
    EXPECT_EQ(vat_of(kr(x.amount), x.rate), kr(x.vat));
  }
}

TEST_F(Invoice_calculation_test, CodesThatCannotBeInvoicedRefuseTheInvoice)
{
  struct Case {
    std::u8string code;
    std::string message;
  };
  Case const cases[] = {
      {u8"Q", "Momskode \"Q\" er ikke defineret"},
      {u8"X", "Konto \"9999\" hørende til momskode \"X\" findes ikke."},
      {u8"K",
       "Ved fakturering kan momskode 'K' ikke benyttes,\nda denne har en fradragsfaktor, der ikke er 1.\n"
       "Momskoden kan derfor kun benyttes ved indkøb."},
      // Before its first rule a code has no rate; the invoice must not go
      // out without VAT.
      {u8"N", "Momskode \"N\" har ingen momssats, der gælder på fakturadatoen 2024-03-01"},
  };
  for (auto const& x : cases) {
    SCOPED_TRACE(x.message);
    // The first line is in order, so it is the one bad code that refuses the whole invoice, and
    // not just its own line.
    std::vector<Invoice_item> const lines = {line(product(u8"a", "10,00", 1000, u8"S"), chart()),
                                             line(product(u8"b", "10,00", 1000, x.code), chart())};
    EXPECT_THROW_MSG(Invoice_calculation(book, Invoice_number(1), Simple_date(2024, 3, 1), lines, false),
                     std::runtime_error, x.message);
  }
  // From its first day on the code has its rate.
  Invoice_calculation const later(book, Invoice_number(1), Simple_date(2025, 1, 1),
                                  {line(product(u8"n", "10,00", 1000, u8"N"), chart())}, false);
  // The date lies after the book's last day, 2024-12-31, yet the calculation goes through: here
  // the date serves to pick the rate, 25 % of 10,00.
  EXPECT_EQ(later.vat_total, kr("2,50"));
}

TEST_F(Invoice_calculation_test, ThePostedInvoiceAndCreditNoteOweExactlyTheirTotals)
{
  auto const lines = mixed_lines();
  Invoice_calculation const invoice(book, Invoice_number(1), Simple_date(2024, 3, 1), lines, false);
  Invoice_calculation const credit(book, Invoice_number(2), Simple_date(2024, 3, 4), lines, true);
  Daybook_vouchers no_files;
  bool committed = false;
  book.commit_invoice(Invoice(ravn.internal_uuid, Invoice_number(1), Simple_date(2024, 3, 1),
                              Simple_date(2024, 3, 15), invoice.invoice_total),
                      invoice.daybook_entries, no_files, true, committed);
  ASSERT_TRUE(committed);
  // A credit note is stored with a negative total, so the sign is turned here; it is given an
  // empty date where the invoice has its second one, 2024-03-15.
  book.commit_invoice(Invoice(ravn.internal_uuid, Invoice_number(2), Simple_date(2024, 3, 4), Simple_date(),
                              -credit.invoice_total),
                      credit.daybook_entries, no_files, true, committed);
  ASSERT_TRUE(committed);

  // The debtor side of each document is its total; income and VAT are what
  // the calculation says, and the journal's postings sum to nothing.
  EXPECT_EQ(book.get_balance(Invoice_number(1)), kr("2.912,96"));
  EXPECT_EQ(book.get_balance(Invoice_number(2)), kr("-2.912,96"));
  std::map<Transaction_or_invoice_number, Money> per_voucher;
  Money income_and_vat = Money::nullvalue();
  for (auto const& entry : book.cget_journal().get_all_entries()) {
    if (entry.is_comment()) continue;
    per_voucher[entry.transaction_number] += entry.amount;
    // is_regular() leaves out the posting on account F1 itself, the debtor side. What remains of
    // the voucher are the credits, negative in the journal, so they sum to -2.912,96.
    if (entry.transaction_number == Transaction_or_invoice_number(u8"F1") && entry.account.is_regular())
      income_and_vat += entry.amount;
  }
  for (auto const& [voucher, sum] : per_voucher) EXPECT_EQ(sum, Money::nullvalue()) << voucher.to_string();
  EXPECT_EQ(income_and_vat, -invoice.invoice_total);
  // The credit note takes back what the invoice posted: 515,61 of VAT here and 2.212,35 of income
  // on account 1000.
  EXPECT_EQ(book.get_balance(Account(6000)), Money::nullvalue());
  EXPECT_EQ(book.get_balance(Account(1000)), Money::nullvalue());
  EXPECT_EQ(book.cget_invoices().at(Invoice_number(2)).total, kr("-2.912,96"));
}

}  // namespace
