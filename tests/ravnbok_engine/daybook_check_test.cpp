/*
 * Checks how a daybook of text lines is turned into journal postings or refused, and then the
 * posting itself. One fixed chart, VAT table, journal and set of invoices feed the tests. The
 * table tests build rows with accepted or refused, and expect puts each row through run and
 * compares postings, error, line and warnings in full. Tests that depend on today's date, voucher
 * files or a new invoice call run or check directly. Checking leaves the book as it was, so rows
 * do not affect one another; add is tried on copies of the journal.
 */
#include "ravnbok_engine/daybook_check.hpp"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Account = Account_number;
using Voucher = Transaction_number;

Simple_date const first_day(2024, 1, 1);
Simple_date const last_day(2024, 12, 31);

// 2020 and 2030 take VAT codes whose VAT account cannot take it: a sum line
// and the debtor control account.
Layout chart()
{
  // Scenarios name an account by number, by shortcut (b for 5820, kø for 2000) or by its text
  // (salg for 1000). The Momskode column holds the one code a line on that account may carry
  // besides "-". 1010 has "-" and takes no code; 2060 has X, which vat_table lacks, so using it is
  // refused.
  std::istringstream file(
      "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
      "1000;Salg;i;sa;U\n"
      "1010;Salg uden moms;i;;-\n"
      "2000;Varekøb;o;kø;I\n"
      "2010;Repræsentation;o;;R\n"
      "2020;Fejlkøb;o;;S\n"
      "2030;Fejlsalg;o;;D\n"
      "2040;Husleje;o\n"
      "2050;Udland;o;;N\n"
      "2060;Gebyrer;o;;X\n"
      "2070;Forsikring;o;;M\n"
      "2900;Sum drift;so;;;1000\n"
      "3000;Overskrift;t\n"
      "5600;Debitorer;a;deb\n"
      "5800;Kasse;a\n"
      "5820;Bank;a;b\n"
      "6800;Salgsmoms;p\n"
      "6810;Købsmoms;p;kmoms\n");
  return Layout(file);
}

Vat_codes vat_table()
{
  // VAT is taken out of an amount that includes it: amount × rate / (100 + rate), times the
  // deduction factor. The VAT account is given by number or shortcut; kmoms is 6810. N and M both
  // name the absent account 9999: N is accepted because rate 0 posts no VAT, while M is refused.
  std::istringstream file(
      "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
      "U;6800;2000-01-01;25;1;salgsmoms\n"
      "I;kmoms;2000-01-01;25;1;købsmoms\n"
      "R;6810;2000-01-01;25;0.25;repræsentation\n"
      "N;9999;2000-01-01;0;1;nulsats, konto findes ikke\n"
      "S;2900;2000-01-01;25;1;sumkonto\n"
      "D;5600;2000-01-01;25;1;debitorsamlekonto\n"
      "M;9999;2000-01-01;25;1;konto findes ikke\n");
  return Vat_codes(file);
}

// The text decides what the posting lands on: "F10" becomes an invoice number, "2040" an account
// number. Both branches are wrapped in Account_or_invoice_number because the two halves of a
// conditional need a common type.
Accounting_entry posting(std::string const& voucher, Simple_date date, std::string const& account, int kroner)
{
  return {
      Transaction_or_invoice_number(voucher), date, u8"tidligere",
      Account_or_invoice_number(has_invoice_number_prefix(account) ? Account_or_invoice_number(Invoice_number(account))
                                                                   : Account_or_invoice_number(Account(account))),
      Money(kroner)};
}

// Voucher 1 and the postings of invoice F10 (1.000,00, open) and credit
// note F11 (-500,00, open).
Journal journal()
{
  // Each voucher adds up to zero: 100 - 100, 1000 - 800 - 200 and -500 + 400 + 100. Other tests
  // rest on voucher 1 and F10 counting as already posted and on the journal not being empty, and
  // the settling warnings follow from these amounts.
  Journal journal;
  Simple_date const march(2024, 3, 1);
  for (auto const& p :
       {posting("1", Simple_date(2024, 2, 1), "2040", 100), posting("1", Simple_date(2024, 2, 1), "5820", -100),
        posting("F10", march, "F10", 1000), posting("F10", march, "1000", -800), posting("F10", march, "6800", -200),
        posting("F11", march, "F11", -500), posting("F11", march, "1000", 400), posting("F11", march, "6800", 100)})
    journal.add(p, u8"stempel");
  return journal;
}

// F12 has no postings yet; F20 is dated later than the others.
std::map<Invoice_number, Invoice> invoices()
{
  std::map<Invoice_number, Invoice> map;
  // F99 and F30 are absent, which other tests need: F99 is refused as unknown, and F30 is issued
  // as new.
  for (auto const& invoice : {Invoice("k1", Invoice_number(10), Simple_date(2024, 3, 1), {}, Money(1000)),
                              Invoice("k1", Invoice_number(11), Simple_date(2024, 3, 1), {}, Money(-500)),
                              Invoice("k2", Invoice_number(12), Simple_date(2024, 3, 1), {}, Money(300)),
                              Invoice("k2", Invoice_number(20), Simple_date(2024, 6, 1), {}, Money(100))})
    map.emplace(invoice.invoice_number, invoice);
  return map;
}

Book book()
{
  // 5600 is the debtor control account: lines on it, by number or as "deb", are refused in favour
  // of an invoice number.
  return Book(u8"Ravn ApS 2024", first_day, last_day, chart(), invoices(), {true, Account(5600), Invoice_number(30)},
              journal());
}

// text stands last here, where it can have a default, but third in Daybook_entry. All fields are
// strings, so a slip in either order compiles and just puts values in the wrong columns. Dates and
// amounts stay as typed text, since reading them is part of what check does.
Daybook_entry line(std::string_view voucher, std::string_view date, std::string_view account, std::string_view vat,
                   std::string_view debit, std::string_view credit, std::string_view contra,
                   std::string_view text = "tekst")
{
  auto const u8 = [](std::string_view s) { return std::u8string(as_u8string_view(s)); };
  return {u8(voucher), u8(date), u8(text), u8(account), u8(vat), u8(debit), u8(credit), u8(contra)};
}

// Makes no posting but still counts in the line numbers.
Daybook_entry const empty_line;

// The warning for a voucher without a file. run passes no files, so the warnings of an accepted
// scenario end with this text for each voucher number in the daybook. It comes once even if the
// number returns later, and not at all for a number the journal already holds.
std::string no_file(std::string_view voucher)
{
  return "Der er ingen bilagsfil for bilag " + std::string(voucher) + "\n\n";
}

// "7 2000 800,00": voucher, account and amount of one posting.
std::vector<std::string> shown(std::vector<Accounting_entry> const& postings)
{
  // Date, text and timestamp are left out, so a scenario cannot catch a wrong date in a posting;
  // NumbersAndStampsEveryPostingAndLine compares the dates itself.
  std::vector<std::string> lines;
  for (auto const& p : postings)
    lines.push_back(p.transaction_number.to_string() + " " + p.account.to_string() + " " + p.amount.to_string());
  return lines;
}

enum class Refusal { none, daybook_error, late_entry, transaction_number_reused, first_day_last_day };

struct Outcome {
  std::vector<std::string> postings;
  Refusal refusal = Refusal::none;
  std::string error;
  std::uint32_t line = 0;
  std::string warnings;
};

// Takes the error by reference, since a copy as the base class would lose the type the casts look
// for. daybook_error is the fallback: a subclass without a cast here is reported as the plain
// kind.
Refusal kind_of(Journal::daybook_error const& e)
{
  if (dynamic_cast<Journal::late_entry const*>(&e)) return Refusal::late_entry;
  if (dynamic_cast<Journal::transaction_number_reused const*>(&e)) return Refusal::transaction_number_reused;
  if (dynamic_cast<Journal::first_day_last_day_error const*>(&e)) return Refusal::first_day_last_day;
  return Refusal::daybook_error;
}

// Turns a check into plain values to compare. daybook_error is caught, with its subclasses;
// another exception leaves the function and fails the test. The warnings are read after the try
// block, so those written before a refusal would show up too.
Outcome run(Book const& b, std::vector<Daybook_entry> const& daybook, Temporary_settings permissions,
            bool with_warnings, Simple_date first = first_day, Simple_date last = last_day)
{
  General_settings const settings;
  Outcome outcome;
  std::ostringstream warnings;
  try {
    outcome.postings =
        shown(b.cget_journal().check(b, daybook, Daybook_vouchers(), b.cget_invoices(), Invoice_number(), vat_table(),
                                     first, last, settings, permissions, with_warnings ? &warnings : nullptr));
  } catch (Journal::daybook_error const& e) {
    outcome.refusal = kind_of(e);
    outcome.error = e.what();
    outcome.line = e.line_number;
  }
  outcome.warnings = warnings.str();
  return outcome;
}

// One row of a table test. accepted and refused fill it by position, so the order of the members
// must match their lists.
struct Scenario {
  std::string name;
  std::vector<Daybook_entry> daybook;
  std::vector<std::string> postings;
  std::string warnings;
  Refusal refusal = Refusal::none;
  std::string error;
  std::uint32_t line = 0;
  Temporary_settings permissions;
};

Scenario accepted(std::string name, std::vector<Daybook_entry> daybook, std::vector<std::string> postings,
                  std::string warnings, Temporary_settings permissions = {})
{
  return {std::move(name), std::move(daybook), std::move(postings), std::move(warnings), Refusal::none, "", 0,
          permissions};
}

Scenario refused(std::string name, std::vector<Daybook_entry> daybook, std::string error, std::uint32_t line,
                 Refusal refusal = Refusal::daybook_error, Temporary_settings permissions = {})
{
  return {std::move(name), std::move(daybook), {}, "", refusal, std::move(error), line, permissions};
}

// The pointer to member picks the one permission to switch on; the others keep their defaults
// until expect adds late entries.
Temporary_settings allowing(bool Temporary_settings::*permission)
{
  Temporary_settings permissions;
  permissions.*permission = true;
  return permissions;
}

auto const reuse_allowed = allowing(&Temporary_settings::allow_transaction_number_reuse);
auto const first_and_last_day_allowed = allowing(&Temporary_settings::allow_first_and_last_day);

// Runs each scenario twice against the same unchanged book, so the order of the rows has no
// influence: F10 starts with 1.000,00 open in each of them.
void expect(Book const& b, std::vector<Scenario> const& scenarios)
{
  for (auto const& s : scenarios) {
    SCOPED_TRACE(s.name);
    auto permissions = s.permissions;
    // The book's year lies far enough back for every date to be late.
    permissions.allow_late_entries = true;
    auto const outcome = run(b, s.daybook, permissions, true);
    EXPECT_EQ(outcome.postings, s.postings);
    EXPECT_EQ(outcome.refusal, s.refusal);
    EXPECT_EQ(outcome.error, s.error);
    EXPECT_EQ(outcome.line, s.line);
    EXPECT_EQ(outcome.warnings, s.warnings);
    // Without a stream the warnings go, and nothing else changes.
    auto const silent = run(b, s.daybook, permissions, false);
    EXPECT_EQ(silent.postings, s.postings);
    EXPECT_EQ(silent.error, s.error);
    EXPECT_EQ(silent.warnings, "");
  }
}

}  // namespace

TEST(Daybook_error, TextAndLine)
{
  Journal::daybook_error const none("Beløb mangler", 0);
  EXPECT_STREQ(none.what(), "Beløb mangler");
  EXPECT_EQ(none.line_number, 0u);
  Journal::daybook_error const seventh("Beløb mangler", 7);
  EXPECT_STREQ(seventh.what(), "Kassekladde linje 7: Beløb mangler");
  EXPECT_EQ(seventh.line_number, 7u);
  EXPECT_STREQ(Journal::transaction_number_reused(Transaction_or_invoice_number(Voucher(12)), 3).what(),
               "Kassekladde linje 3: Bilagsnummer 12 er allerede benyttet.");
  EXPECT_STREQ(Journal::transaction_number_reused(Transaction_or_invoice_number(Invoice_number(5)), 3).what(),
               "Kassekladde linje 3: Bilagsnummer F5 er allerede benyttet.");
}

// 1.000,00 at 25 % holds 1.000 × 25 / 125 = 200,00 VAT, which leaves 800,00 for the account. With
// factor 0.25 the VAT posted is 50,00 and the account gets 950,00. For 0,03 the VAT is 0,006,
// rounded to 0,01, and the account gets the remaining 0,02. Because the net is what is left after
// rounding, the postings still add up to zero.
TEST(Daybook_check, AmountsVatAndContraAccounts)
{
  auto const b = book();
  expect(
      b,
      {
          accepted("25 % on an expense, paid from the bank",
                   {line("7", "2024-04-03", "2000", "I", "1.000,00", "", "b")},
                   {"7 2000 800,00", "7 6810 200,00", "7 5820 -1.000,00"}, no_file("7")),
          accepted("deduction factor 0.25", {line("7", "2024-04-03", "2010", "R", "1.000,00", "", "5820")},
                   {"7 2010 950,00", "7 6810 50,00", "7 5820 -1.000,00"}, no_file("7")),
          accepted("a VAT of 0,006 rounds to 0,01", {line("7", "2024-04-03", "kø", "I", "0,03", "", "5820")},
                   {"7 2000 0,02", "7 6810 0,01", "7 5820 -0,03"}, no_file("7")),
          accepted("credit on an income account", {line("7", "2024-04-03", "sa", "U", "", "1.000,00", "b")},
                   {"7 1000 -800,00", "7 6800 -200,00", "7 5820 1.000,00"}, no_file("7")),
          accepted("rate 0: no VAT posting, and its account is never looked up",
                   {line("7", "2024-04-03", "2050", "N", "100", "", "b")}, {"7 2050 100,00", "7 5820 -100,00"},
                   no_file("7")),
          accepted("\"-\" is no VAT, also on an account with a code and on an invoice",
                   {line("7", "2024-04-03", "2000", "-", "100", "", "b"),
                    line("7", "2024-04-03", "F12", "-", "5", "", ""), line("7", "2024-04-03", "5800", "", "", "5", "")},
                   {"7 2000 100,00", "7 5820 -100,00", "7 F12 5,00", "7 5800 -5,00"}, no_file("7")),
          accepted("a zero amount posts 0,00 without plausibility warnings",
                   {line("7", "2024-04-03", "salg", "", "0", "", "b")}, {"7 1000 0,00", "7 5820 0,00"}, no_file("7")),
          accepted(
              "cost on income and income on cost",
              {line("7", "2024-04-03", "1010", "", "10", "", ""), line("7", "2024-04-03", "2040", "", "", "10", "")},
              {"7 1010 10,00", "7 2040 -10,00"},
              "kassekladde linje 1, bilag 7: Der er posteret en omkostning på konto 1010, der normalt anvendes til "
              "indtægter\n\n"
              "kassekladde linje 2, bilag 7: Der er posteret en indtægt på konto 2040, der normalt anvendes til "
              "omkostninger\n\n" +
                  no_file("7")),
          accepted(
              "an income account as bank", {line("7", "2024-04-03", "5800", "", "", "50", "salg")},
              {"7 5800 -50,00", "7 1000 50,00"},
              "kassekladde linje 1, bilag 7: Konto 1000,der er angivet som bank/kasse,\n"
              "er en driftkonto og ikke en statuskonto.\n"
              "Vær opmærksom på at momskode for bank/kasse IKKE tages i betragtning\n\n"
              "kassekladde linje 1, bilag 7: Der er posteret en omkostning på konto 1000, der normalt anvendes til "
              "indtægter\n\n" +
                  no_file("7")),
          refused("both amounts", {line("7", "2024-04-03", "2000", "", "1", "1", "b")},
                  "Kassekladde linje 1: Der er angivet beløb i både Debet- og Kreditfelt", 1),
          refused("no amount", {line("7", "2024-04-03", "2000", "", "", "", "b")}, "Kassekladde linje 1: Beløb mangler",
                  1),
          refused("the amount parser's error gets the line",
                  {line("7", "2024-04-03", "2000", "", "5", "", "b"),
                   line("7", "2024-04-03", "2000", "", "100,0000", "", "b")},
                  "Kassekladde linje 2: \"100,0000\" er ikke et gyldigt beløb", 2),
          refused("VAT on an invoice has no line", {line("7", "2024-04-03", "F12", "U", "5", "", "b")},
                  "Momskode kan ikke anvendes for fakturakonti", 0),
          refused("VAT on a balance account", {line("7", "2024-04-03", "5800", "U", "5", "", "b")},
                  "Kassekladde linje 1: Momskode kan kun angives for driftkonti", 1),
          refused("VAT on an account without VAT", {line("7", "2024-04-03", "1010", "U", "5", "", "b")},
                  "Kassekladde linje 1: Der kan ikke anvendes momskode for konto 1010", 1),
          refused("the code must be the account's own, letter case too",
                  {line("7", "2024-04-03", "1000", "u", "", "5", "b")},
                  "Kassekladde linje 1: Momskode u kan ikke anvendes for konto 1000", 1),
          refused("a code missing from the table gets the line", {line("7", "2024-04-03", "2060", "X", "5", "", "b")},
                  "Kassekladde linje 1: Momskode \"X\" er ikke defineret", 1),
          refused("contra account that is a text line", {line("7", "2024-04-03", "2000", "", "5", "", "3000")},
                  "Kassekladde linje 1: Konto \"3000\"\ner ikke en gyldig bank/kasse konto", 1),
          refused("contra account not in the chart", {line("7", "2024-04-03", "2000", "", "5", "", "4711")},
                  "Kassekladde linje 1: Konto \"4711\"\ner ikke en gyldig bank/kasse konto", 1),
          refused("contra account equal to the account", {line("7", "2024-04-03", "5820", "", "5", "", "b")},
                  "Kassekladde linje 1: Posteringskonto og modregningskonto er den samme", 1),
          refused(
              "debtor control account as contra account", {line("7", "2024-04-03", "5820", "", "5", "", "deb")},
              "Kassekladde linje 1: Der kan ikke konteres direkte på konto \"deb\", da denne er debitorsamlekonto - "
              "kontér på fakturanummer i stedet",
              1),
      });
}

TEST(Daybook_check, Accounts)
{
  auto const b = book();
  auto const on_line_1 = [](std::string const& error) { return "Kassekladde linje 1: " + error; };
  // The invoice letter may be small: "f99" is read as F99. An invoice dated after the line (F20, 1
  // June against 3 April) brings a warning here, while the same invoice as contra account is
  // refused in InvoiceSettling. A VAT account that is a sum line or the debtor control account is
  // reported as not found although the chart has it.
  expect(
      b,
      {
          refused("no text", {line("7", "2024-04-03", "2000", "", "5", "", "b", "")}, on_line_1("Tekst mangler"), 1),
          refused("no account", {line("7", "2024-04-03", "", "", "5", "", "b")}, on_line_1("Kontonummer mangler"), 1),
          refused("debtor control account", {line("7", "2024-04-03", "5600", "", "5", "", "b")},
                  on_line_1("Der kan ikke konteres på konto \"5600\", da denne er debitorsamlekonto - kontér på "
                            "fakturanummer i stedet"),
                  1),
          refused("not in the chart", {line("7", "2024-04-03", "Porto", "", "5", "", "b")},
                  on_line_1("Konto \"Porto\" er ikke gyldig"), 1),
          refused("text line", {line("7", "2024-04-03", "3000", "", "5", "", "b")},
                  on_line_1("Der kan ikke posteres på konto \"3000\" - det er en tekstkonto"), 1),
          refused("sum line", {line("7", "2024-04-03", "2900", "", "5", "", "b")},
                  on_line_1("Der kan ikke posteres på konto \"2900\" - det er en sumkonto"), 1),
          refused("an invoice the book lacks has no line", {line("7", "2024-04-03", "f99", "", "5", "", "b")},
                  "Faktura eller kreditnota \"F99\" findes ikke", 0),
          accepted("an invoice dated after the line is only a warning on the account side",
                   {line("7", "2024-04-03", "F20", "", "", "5", "b")}, {"7 F20 -5,00", "7 5820 5,00"},
                   "bilag 7: F20 var ikke udstedt på transaktionsdatoen 2024-04-03\n\n" + no_file("7")),
          refused("VAT account not in the chart", {line("7", "2024-04-03", "2070", "M", "5", "", "b")},
                  on_line_1("Momskonto \"9999\" for momskode \"M\" findes ikke"), 1),
          // Posting VAT on a sum line or on the debtor control account without
          // an invoice number wrote a journal that could not be read again.
          refused("VAT account that is a sum line", {line("7", "2024-04-03", "2020", "S", "5", "", "b")},
                  on_line_1("Momskonto \"2900\" for momskode \"S\" findes ikke"), 1),
          refused("VAT account that is the debtor control account",
                  {line("7", "2024-04-03", "2030", "D", "5", "", "b")},
                  on_line_1("Momskonto \"5600\" for momskode \"D\" findes ikke"), 1),
      });
}

// Lines belong to one group while the voucher text and the date stay the same. A new date under
// the same voucher is an error, unless reuse is allowed, when it starts a new group. The reuse
// check compares numbers, not text: "5" and "05" are two groups, and the second is refused as
// number 5 used again.
TEST(Daybook_check, VouchersDatesAndGroups)
{
  auto const b = book();
  // With a contra account the line makes both its postings, 5,00 and -5,00, and balances on its
  // own. Dates may be written day first, so "3.4.24" is 2024-04-03.
  auto const paid = [](std::string_view voucher, std::string_view date) {
    return line(voucher, date, "2040", "", "5", "", "b");
  };
  expect(
      b,
      {
          refused("bad voucher number", {paid("x7", "2024-04-03")}, "Kassekladde linje 1: Ugyldigt bilagsnummer \"x7\"",
                  1),
          refused("the date parser's error gets the line", {paid("7", "2024-04-03"), paid("8", "31.4.24")},
                  "Kassekladde linje 2: Datoen er ikke valid", 2),
          refused("one date per voucher", {paid("7", "3.4.24"), paid("7", "4.4.24")},
                  "Kassekladde linje 2: Datoen 2024-04-04 stemmer ikke med øvrige poster for bilag 7", 2),
          accepted("with reuse allowed, a new date is a new group of the same number",
                   {paid("7", "3.4.24"), paid("7", "4.4.24")},
                   {"7 2040 5,00", "7 5820 -5,00", "7 2040 5,00", "7 5820 -5,00"},
                   "kassekladde linje 2: bilag 7 findes allerede\n\n" + no_file("7"), reuse_allowed),
          refused("first day", {paid("7", "1.1.24")},
                  "Kassekladde linje 1: Postering på første eller sidste dag i regnskabsåret bør forbeholdes revisor",
                  1, Refusal::first_day_last_day),
          refused("last day", {paid("7", "2024-04-03"), paid("8", "31.12.24")},
                  "Kassekladde linje 2: Postering på første eller sidste dag i regnskabsåret bør forbeholdes revisor",
                  2, Refusal::first_day_last_day),
          accepted("first and last day allowed", {paid("7", "1.1.24"), paid("8", "31.12.24")},
                   {"7 2040 5,00", "7 5820 -5,00", "8 2040 5,00", "8 5820 -5,00"}, no_file("7") + no_file("8"),
                   first_and_last_day_allowed),
          refused("before the year", {paid("7", "31.12.23")},
                  "Kassekladde linje 1: Datoen \"31.12.23\" er udenfor regnskabsåret", 1),
          refused("empty lines split no group; the imbalance is at its last line",
                  {empty_line, line("7", "2024-04-03", "2040", "", "150", "", ""), empty_line,
                   line("7", "2024-04-03", "5820", "", "", "50", "")},
                  "Kassekladde linje 4: Bilagsnummer 7 balancerer ikke for datoen 2024-04-03 - ubalancen er 100,00 kr",
                  4),
          refused("a group followed by empty lines closes at the last of them",
                  {line("7", "2024-04-03", "2040", "", "150", "", ""), empty_line, empty_line},
                  "Kassekladde linje 3: Bilagsnummer 7 balancerer ikke for datoen 2024-04-03 - ubalancen er 150,00 kr",
                  3),
          refused("a voucher closes where the next begins",
                  {line("7", "2024-04-03", "5800", "", "", "20", ""), paid("8", "2024-04-03")},
                  "Kassekladde linje 1: Bilagsnummer 7 balancerer ikke for datoen 2024-04-03 - ubalancen er -20,00 kr",
                  1),
          accepted(
              "a voucher in two lines, empty lines around",
              {empty_line, line("7", "2024-04-03", "2040", "", "150", "", ""), empty_line,
               line("7", "2024-04-03", "5820", "", "", "150", ""), empty_line, paid("8", "2024-04-03"), empty_line},
              {"7 2040 150,00", "7 5820 -150,00", "8 2040 5,00", "8 5820 -5,00"}, no_file("7") + no_file("8")),
          accepted("only empty lines", {empty_line, empty_line}, {}, ""),
          refused("a voucher number again after another",
                  {paid("7", "2024-04-03"), paid("7", "2024-04-03"), paid("8", "2024-04-03"), paid("7", "2024-04-03")},
                  "Kassekladde linje 4: Bilagsnummer 7 er allerede benyttet.", 4, Refusal::transaction_number_reused),
          accepted("the same, allowed", {paid("7", "2024-04-03"), paid("8", "2024-04-03"), paid("7", "2024-04-03")},
                   {"7 2040 5,00", "7 5820 -5,00", "8 2040 5,00", "8 5820 -5,00", "7 2040 5,00", "7 5820 -5,00"},
                   "kassekladde linje 3: bilag 7 findes allerede\n\n" + no_file("7") + no_file("8"), reuse_allowed),
          refused("\"5\" and \"05\" are two vouchers of number 5", {paid("5", "2024-04-03"), paid("05", "2024-04-03")},
                  "Kassekladde linje 2: Bilagsnummer 5 er allerede benyttet.", 2, Refusal::transaction_number_reused),
          refused("a number the journal holds", {paid("1", "2024-04-03")},
                  "Kassekladde linje 1: Bilagsnummer 1 er allerede benyttet.", 1, Refusal::transaction_number_reused),
          accepted("a number the journal holds, allowed: no file is asked for", {paid("1", "2024-04-03")},
                   {"1 2040 5,00", "1 5820 -5,00"}, "kassekladde linje 1: bilag 1 findes allerede\n\n", reuse_allowed),
      });
}

TEST(Daybook_check, InvoiceSettling)
{
  auto const b = book();
  // The bank is the account and the invoice the contra account, so a debit of 400 puts 400,00 on
  // the bank and -400,00 on F10.
  auto const pay = [](std::string_view voucher, std::string_view invoice, std::string_view kroner) {
    return line(voucher, "2024-04-03", "b", "", kroner, "", invoice);
  };
  // The other way round: the invoice is debited and the bank is the contra account, which brings
  // the negative balance of a credit note towards zero.
  auto const refund = [](std::string_view voucher, std::string_view invoice, std::string_view kroner) {
    return line(voucher, "2024-04-03", invoice, "", kroner, "", "b");
  };
  // The first argument runs up to and including the voucher, as in "2, bilag 8". With an invoice
  // number as voucher it stops after "bilag ", because the warning leaves that number out.
  auto const warned = [](std::string_view line_and_voucher, std::string const& end) {
    return "kassekladde linje " + std::string(line_and_voucher) + end + "\n\n";
  };
  // A payment is set against the balance left by the journal and the earlier lines of the same
  // daybook. F10 starts at 1.000,00: 400 leaves 600,00 and warns, and a following 600 leaves 0 and
  // does not. A second payment of 1.000 meets a balance of 0 and counts as already settled. F11
  // starts at -500,00: 200 leaves -300,00, a part payment, and 700 ends at 200,00, too much. F12
  // has no postings to compare with, so 1,00 against 300,00 passes without a warning.
  expect(
      b,
      {
          accepted("paid exactly, then paid again", {pay("7", "F10", "1.000"), pay("8", "F10", "1.000")},
                   {"7 5820 1.000,00", "7 F10 -1.000,00", "8 5820 1.000,00", "8 F10 -1.000,00"},
                   warned("2, bilag 8", ": Faktura F10 er allerede udlignet") + no_file("7") + no_file("8")),
          accepted("paid in part", {pay("7", "F10", "400")}, {"7 5820 400,00", "7 F10 -400,00"},
                   warned("1, bilag 7", ": Posteringen udligner ikke faktura F10") + no_file("7")),
          accepted("paid too much", {pay("7", "F10", "1.200")}, {"7 5820 1.200,00", "7 F10 -1.200,00"},
                   warned("1, bilag 7", ": Beløbet er højere end saldoen for faktura F10") + no_file("7")),
          accepted("two part payments that settle it", {pay("7", "F10", "400"), pay("8", "F10", "600")},
                   {"7 5820 400,00", "7 F10 -400,00", "8 5820 600,00", "8 F10 -600,00"},
                   warned("1, bilag 7", ": Posteringen udligner ikke faktura F10") + no_file("7") + no_file("8")),
          accepted("credit note refunded exactly", {refund("7", "F11", "500")}, {"7 F11 500,00", "7 5820 -500,00"},
                   no_file("7")),
          accepted("credit note refunded in part", {refund("7", "F11", "200")}, {"7 F11 200,00", "7 5820 -200,00"},
                   warned("1, bilag 7", ": Posteringen udligner ikke kreditnota F11") + no_file("7")),
          accepted("credit note refunded too much", {refund("7", "F11", "700")}, {"7 F11 700,00", "7 5820 -700,00"},
                   warned("1, bilag 7", ": Beløbet er højere end saldo for kreditnota F11") + no_file("7")),
          accepted("an invoice without postings gives no warning", {pay("7", "F12", "1")},
                   {"7 5820 1,00", "7 F12 -1,00"}, no_file("7")),
          accepted("an invoice number as voucher shows no voucher", {pay("F12", "F10", "400")},
                   {"F12 5820 400,00", "F12 F10 -400,00"},
                   warned("1, bilag ", ": Posteringen udligner ikke faktura F10") + no_file("F12")),
          refused("contra invoice dated after the line has no line", {line("7", "2024-04-03", "b", "", "5", "", "F20")},
                  "Faktura F20 var ikke udstedt på transaktionsdatoen 2024-04-03", 0),
          refused("contra invoice the book lacks", {pay("7", "F99", "5")},
                  "Kassekladde linje 1: Faktura/Kreditnota \"F99\" findes ikke", 1),
          refused("the same invoice on both sides", {line("7", "2024-04-03", "F10", "", "", "1.000", "F10")},
                  "Kassekladde linje 1: Posteringskonto og modregningskonto er den samme", 1),
      });
}

TEST(Daybook_check, LateEntriesCountFromToday)
{
  auto const b = book();
  // The limit is counted from the day the test runs, so the dates have to be worked out from today
  // rather than fixed.
  auto const today = Simple_date::today();
  auto const on = [](Simple_date date) { return line("7", date.iso(), "2040", "", "5", "", "b"); };
  Temporary_settings strict;
  Temporary_settings lenient;
  lenient.allow_late_entries = true;
  // The range is far wider than 60 days, so that neither tested date falls outside it or on its
  // first or last day, which are refused for reasons of their own.
  auto const first = today - Simple_date::Days(400);
  auto const last = today + Simple_date::Days(400);

  // Sixty days back is still accepted and 61 is the first late one; the permission lifts the
  // limit.
  EXPECT_EQ(run(b, {on(today - Simple_date::Days(60))}, strict, false, first, last).error, "");
  auto const late = run(b, {on(today - Simple_date::Days(61))}, strict, false, first, last);
  EXPECT_EQ(late.refusal, Refusal::late_entry);
  EXPECT_EQ(late.error, "Kassekladde linje 1: Bilagets dato ligger mere end 60 dage tilbage");
  EXPECT_EQ(late.line, 1u);
  EXPECT_EQ(run(b, {on(today - Simple_date::Days(61))}, lenient, false, first, last).error, "");
}

// Adding the limit to a date near the end of the calendar failed, so such
// dates were refused as "Datoen er ikke valid".
TEST(Daybook_check, DatesAtTheEndOfTheCalendarAreNotLate)
{
  // The default permissions leave the lateness check on. 20 December 2099 plus 60 days is 18
  // February 2100, past the range, while the date itself keeps clear of the last day, which would
  // be refused for another reason.
  auto const b = book();
  auto const outcome = run(b, {line("7", "20.12.2099", "2040", "", "5", "", "b")}, Temporary_settings(), false,
                           Simple_date(2099, 1, 1), Simple_date(2099, 12, 31));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.postings, (std::vector<std::string>{"7 2040 5,00", "7 5820 -5,00"}));
}

TEST(Daybook_check, FrontChecksAndNewInvoices)
{
  auto const b = book();
  auto const& journal = b.cget_journal();
  General_settings const settings;
  Temporary_settings permissions;
  permissions.allow_late_entries = true;
  auto const check = [&](std::vector<Daybook_entry> const& daybook, Invoice_number new_invoice, std::ostream* out) {
    return journal.check(b, daybook, Daybook_vouchers(), b.cget_invoices(), new_invoice, vat_table(), first_day,
                         last_day, settings, permissions, out);
  };
  // No lines and no files at all is refused; a daybook of nothing but empty lines, in contrast, is
  // accepted and gives no postings.
  EXPECT_THROW_MSG(check({}, Invoice_number(), nullptr), Journal::daybook_error,
                   "Ingen kladdeposter eller bilagsfiler fundet");

  // F30 is not among the book's invoices, so it has to be given as the new invoice for lines on it
  // to pass. The two lines have no contra account and balance as a group: 1.250,00 against
  // 1.000,00 net and 250,00 VAT.
  std::vector<Daybook_entry> const issued = {line("F30", "2024-04-03", "F30", "", "1.250,00", "", ""),
                                             line("F30", "2024-04-03", "sa", "U", "", "1.250,00", "")};
  std::ostringstream warnings;
  EXPECT_EQ(shown(check(issued, Invoice_number(30), &warnings)),
            (std::vector<std::string>{"F30 F30 1.250,00", "F30 1000 -1.000,00", "F30 6800 -250,00"}));
  EXPECT_EQ(warnings.str(), no_file("F30"));
  // The lines still speak of F30, yet the error names F10: the new number is compared with the
  // existing invoices before the lines can be refused.
  EXPECT_THROW_MSG(check(issued, Invoice_number(10), nullptr), Journal::daybook_error,
                   "Faktura eller kreditnota \"F10\" findes allerede");
}

TEST(Daybook_check, VoucherFiles)
{
  auto const b = book();
  test_support::Temp_dir dir;
  auto const pdf = dir / "kvittering.pdf";
  test_support::write_file(pdf, "%PDF-1.4\n");
  std::filesystem::create_directory(dir / "kladdebilag");
  auto const store = [&](std::vector<Transaction_or_invoice_number> const& numbers) {
    Daybook_vouchers vouchers(dir / "kladdebilag.csv", dir / "kladdebilag", 2);
    for (auto const& number : numbers) vouchers.add(number, pdf);
    return vouchers;
  };
  auto const check = [&](std::vector<Daybook_entry> const& daybook, Daybook_vouchers const& vouchers,
                         std::ostream* warnings) {
    Temporary_settings permissions;
    permissions.allow_late_entries = true;
    return b.cget_journal().check(b, daybook, vouchers, b.cget_invoices(), Invoice_number(), vat_table(), first_day,
                                  last_day, General_settings(), permissions, warnings);
  };
  std::vector<Daybook_entry> const daybook = {line("7", "2024-04-03", "2040", "", "5", "", "b"),
                                              line("8", "2024-04-03", "2040", "", "5", "", "b")};

  std::ostringstream warnings;
  // One file for each outcome: 7 belongs to a daybook line and gives no warning, 1 and F10 are
  // already in the journal, and the file without a number is skipped. The expected text begins
  // with the unnumbered file though it was added third, and voucher 8 comes last as the one
  // lacking a file.
  auto const known = store({Transaction_or_invoice_number(Voucher(7)), Transaction_or_invoice_number(Voucher(1)),
                            Transaction_or_invoice_number(), Transaction_or_invoice_number(Invoice_number(10))});
  EXPECT_EQ(check(daybook, known, &warnings).size(), 4u);
  EXPECT_EQ(warnings.str(),
            "Der er ikke angivet bilags- eller fakturanummer for filen \"kvittering.pdf\"; den vil derfor blive "
            "oversprunget\n\n"
            "Bilagsfilen \"kvittering.pdf\" hører til bilag 1, som ikke findes i kassekladden men er bogført "
            "tidligere\n\n"
            "Bilagsfilen \"kvittering.pdf\" hører til faktura F10, som er bogført tidligere\n\n" +
                no_file("8"));

  // Files alone are something to check; a file of a voucher found nowhere is
  // no daybook line's error.
  auto const unknown = store({Transaction_or_invoice_number(Voucher(99))});
  EXPECT_THROW_MSG(check({}, unknown, nullptr), std::runtime_error,
                   "Bilagsfilen \"kvittering.pdf\" hører til bilag 99, som ikke findes i kassekladden og ikke "
                   "tidligere er bogført\n");
  // Checks the type as well as the refusal. Handlers are tried in order, so daybook_error has to
  // stand before runtime_error, or a line's error could pass as the general one.
  try {
    check(daybook, unknown, nullptr);
    ADD_FAILURE() << "not refused";
  } catch (Journal::daybook_error const&) {
    ADD_FAILURE() << "refused as a line's error";
  } catch (std::runtime_error const&) {
  }
  EXPECT_THROW_MSG(check(daybook, store({Transaction_or_invoice_number(Invoice_number(99))}), nullptr),
                   std::runtime_error, "Bilagsfilen \"kvittering.pdf\" hører til faktura F99, som ikke er bogført\n");
}

TEST(Daybook_posting, NumbersAndStampsEveryPostingAndLine)
{
  auto const b = book();
  Journal journal = b.cget_journal();
  auto const before = journal.get_all_entries().size();
  // Starts with one entry to show that add appends: the three daybook lines, the empty one
  // included, land at 1 to 3 and the size becomes 4.
  std::vector<Journaled_daybook_entry> posted(1);
  std::vector<Daybook_entry> const daybook = {line("7", "2024-04-03", "2000", "I", "1.000,00", "", "b"), empty_line,
                                              line("8", "2024-04-04", "F10", "", "", "1.000,00", "b")};
  Temporary_settings permissions;
  permissions.allow_late_entries = true;
  journal.add(b, daybook, Daybook_vouchers(), posted, b.cget_invoices(), Invoice_number(), vat_table(), first_day,
              last_day, General_settings(), permissions);

  auto const& entries = journal.get_all_entries();
  ASSERT_EQ(entries.size(), before + 5);
  std::vector<std::string> added;
  for (auto i = before; i < entries.size(); ++i) {
    // On the first turn this compares with the last old posting, so numbering must go on from
    // there; it needs a journal that was not empty.
    EXPECT_EQ(entries[i].sequence_number, entries[i - 1].sequence_number + 1);
    EXPECT_EQ(entries[i].timestamp, entries[before].timestamp);
    added.push_back(entries[i].transaction_number.to_string() + " " + entries[i].date.iso() + " " +
                    entries[i].account.to_string() + " " + entries[i].amount.to_string());
  }
  EXPECT_EQ(added, (std::vector<std::string>{"7 2024-04-03 2000 800,00", "7 2024-04-03 6810 200,00",
                                             "7 2024-04-03 5820 -1.000,00", "8 2024-04-04 F10 -1.000,00",
                                             "8 2024-04-04 5820 1.000,00"}));
  EXPECT_FALSE(entries[before].timestamp.empty());
  ASSERT_EQ(posted.size(), 4u);
  for (std::size_t i = 1; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].entry, daybook[i - 1]);
    EXPECT_EQ(posted[i].posted, entries[before].timestamp);
  }
  EXPECT_EQ(journal.get_balance(b, Account_or_invoice_number(Invoice_number(10))), Money::nullvalue());
}

TEST(Daybook_posting, RefusedDaybookChangesNothing)
{
  auto const b = book();
  Temporary_settings permissions;
  permissions.allow_late_entries = true;
  // The first line could be posted by itself, but voucher 1 on the second is already in the
  // journal. The whole daybook has to be checked before anything is stored, or voucher 7 would
  // remain.
  std::vector<Daybook_entry> const daybook = {line("7", "2024-04-03", "2040", "", "5", "", "b"),
                                              line("1", "2024-04-03", "2040", "", "5", "", "b")};
  Journal journal = b.cget_journal();
  std::vector<Journaled_daybook_entry> posted;
  EXPECT_THROW_MSG(journal.add(b, daybook, Daybook_vouchers(), posted, b.cget_invoices(), Invoice_number(), vat_table(),
                               first_day, last_day, General_settings(), permissions),
                   Journal::transaction_number_reused, "Kassekladde linje 2: Bilagsnummer 1 er allerede benyttet.");
  EXPECT_EQ(journal.get_all_entries(), b.cget_journal().get_all_entries());
  EXPECT_TRUE(posted.empty());
}

// Numbering each posting on its own let the first postings in before the
// last free number ran out.
TEST(Daybook_posting, RefusedWholeWhenSequenceNumbersRunOut)
{
  // With 999997 and 999998 taken, 999999 is the one number left, but the daybook line below needs
  // two, for 2040 and 5820. The shortage has to be found before the first posting goes in.
  std::istringstream file(
      "\"sekvensnummer\";\"tid\";\"bilagsnummer\";\"dato\";\"tekst\";\"konto\";\"beløb\"\n"
      "999997;stempel;1;2024-02-01;husleje;2040;100,00\n"
      "999998;stempel;1;2024-02-01;husleje;5820;-100,00\n");
  Journal const full(file, chart(), first_day, last_day, 4);
  Book const b(u8"Ravn ApS 2024", first_day, last_day, chart(), {}, {}, full);
  Journal journal = full;
  std::vector<Journaled_daybook_entry> posted;
  Temporary_settings permissions;
  permissions.allow_late_entries = true;
  EXPECT_THROW_MSG(journal.add(b, {line("7", "2024-04-03", "2040", "", "5", "", "b")}, Daybook_vouchers(), posted, {},
                               Invoice_number(), vat_table(), first_day, last_day, General_settings(), permissions),
                   std::runtime_error, "Der er ikke flere ledige sekvensnumre i posteringsjournalen (højst 999999)");
  EXPECT_EQ(journal.get_all_entries(), full.get_all_entries());
  EXPECT_TRUE(posted.empty());
}
