/*
 * Checks how an invoice's print data is put together: the company's values come first, the
 * invoice's own keys are laid over them, and the result is one table of texts looked up by key.
 * Helpers build a fixed company and customer and pass them on with the figures, due date and draft
 * mark that vary. The tests compare the whole table or single keys, the log lines written on the
 * way, and the process exit that follows a broken precondition.
 */
#include "ravnbok_engine/invoice_print_data.hpp"

#include <gtest/gtest.h>

#include "tests/support/log_capture.hpp"

using namespace quorix;

namespace {

Company_information company()
{
  Company_information info;
  info[u8"firmanavn"] = u8"Fyrtårn ApS";
  info[u8"cvr"] = u8"12345678";
  info[u8"respit"] = u8"14";
  info[u8"hilsen"] = u8"Med venlig hilsen\\nFyrtårn ApS";
  // A company key that the invoice's own keys replace.
  info[u8"art"] = u8"Tilbud";
  return info;
}

Customer customer()
{
  Customer c;
  c.internal_uuid = "5b1e";
  c.name = u8"Ravn & Søn A/S";
  c.email = u8"bogholderi@ravn.dk";
  c.phone = u8"86 12 34 56";
  c.address1 = u8"Strandvejen 7";
  c.address2 = u8"8000 Aarhus C";
  c.cvr = u8"87654321";
  // No expected key holds this text, and the first test compares the complete table, so a note
  // that slipped into the print data would fail there.
  c.note1 = u8"not printed";
  return c;
}

Invoice_print_data invoice(Invoice_print_data::Figures figures, Simple_date due, bool draft,
                           Company_information const& info = company())
{
  return Invoice_print_data(info, Invoice_number(117), Simple_date(2024, 3, 5), due, customer(), u8"Hanne Ravn",
                            u8"Ordre 4411", figures, draft);
}

}  // namespace

TEST(Invoice_print_data, holds_the_company_data_then_the_invoice_keys)
{
  auto const data = invoice({false, Money(1234.56)}, Simple_date(2024, 3, 19), false);
  // Every key is spelled out, empty ones too: kundeadr3 and kundeadr4 stand for unset address
  // lines. fik-betalingsid is the number padded to fourteen digits and a modulus 10 check digit:
  // weights 2, 1, 2 from the right give 14, 1 and 2, whose digits add up to 8, so 117 ends in 2.
  Template_values const expected{
      {u8"art", u8"Faktura"},
      {u8"brug-fik", u8""},
      {u8"cvr", u8"12345678"},
      {u8"faktura", u8"Faktura"},
      {u8"fakturadato-bankformat", u8"05.03.2024"},
      {u8"fakturadato-iso", u8"2024-03-05"},
      {u8"fakturadato-tekst", u8"5. marts 2024"},
      {u8"fakturanummer", u8"117"},
      {u8"fakturatotal", u8"1.234,56"},
      {u8"fik-betalingsid", u8"000000000001172"},
      {u8"firmanavn", u8"Fyrtårn ApS"},
      {u8"forfaldsdato-bankformat", u8"19.03.2024"},
      {u8"forfaldsdato-iso", u8"2024-03-19"},
      {u8"forfaldsdato-tekst", u8"19. marts 2024"},
      {u8"hilsen", u8"Med venlig hilsen\\nFyrtårn ApS"},
      {u8"kladde", u8""},
      {u8"kreditnota", u8""},
      {u8"kundeadr1", u8"Strandvejen 7"},
      {u8"kundeadr2", u8"8000 Aarhus C"},
      {u8"kundeadr3", u8""},
      {u8"kundeadr4", u8""},
      {u8"kundeatt", u8"Hanne Ravn"},
      {u8"kundecvr", u8"87654321"},
      {u8"kundeemail", u8"bogholderi@ravn.dk"},
      {u8"kundenavn", u8"Ravn & Søn A/S"},
      {u8"kunderef", u8"Ordre 4411"},
      {u8"kundetlf", u8"86 12 34 56"},
      {u8"respit", u8"14"},
  };
  EXPECT_EQ(data.values, expected);
  EXPECT_FALSE(data.use_fik);
  EXPECT_EQ(data.get(u8"hilsen"), u8"Med venlig hilsen\\nFyrtårn ApS");
  EXPECT_EQ(data.get(u8"side"), u8"");
  // get answers a missing key with an empty text; this count, taken after the call, shows that the
  // lookup did not add the key.
  EXPECT_EQ(data.values.count(u8"side"), 0u);
}

TEST(Invoice_print_data, draft_credit_note_without_due_date)
{
  auto const data = invoice({true, Money(-1234567.8)}, Simple_date(), true);
  EXPECT_EQ(data.get(u8"art"), u8"Kreditnota");
  EXPECT_EQ(data.get(u8"faktura"), u8"");
  EXPECT_EQ(data.get(u8"kreditnota"), u8"Kreditnota");
  EXPECT_EQ(data.get(u8"kladde"), u8"KLADDE");
  EXPECT_EQ(data.get(u8"fakturatotal"), u8"-1.234.567,80");
  for (auto const* key : {u8"forfaldsdato-iso", u8"forfaldsdato-bankformat", u8"forfaldsdato-tekst"}) {
    // get gives an empty text for a missing key as well, so the key's presence is asserted first:
    // a credit note without a due date still holds all three.
    ASSERT_EQ(data.values.count(key), 1u);
    EXPECT_EQ(data.get(key), u8"");
  }
}

TEST(Invoice_print_data, any_text_under_brug_fik_selects_the_payment_slip)
{
  auto info = company();
  info[Company_information::use_fik_key] = u8"x";
  info[Company_information::fik_creditor_key] = u8"87654321";
  auto const data = invoice({false, Money(100)}, Simple_date(2024, 3, 19), false, info);
  EXPECT_TRUE(data.use_fik);
  EXPECT_EQ(data.get(u8"fik-kreditor"), u8"87654321");
  // Here the digits of 123 weigh 6, 2 and 2, which add up to 10, so the check digit is 0 rather
  // than 10. The due date equals the invoice date, which is accepted.
  EXPECT_EQ(Invoice_print_data(info, Invoice_number(123), Simple_date(2024, 3, 5), Simple_date(2024, 3, 5),
                               customer(), u8"", u8"", {false, Money(1)}, false)
                .get(u8"fik-betalingsid"),
            u8"000000000001230");
}

TEST(Invoice_print_data, logs_each_step_at_debug_level)
{
  test_support::Log_capture log;
  // The level belongs to a shared control, so it is changed just for the one construction and set
  // back to info before the checks.
  logging::logging_control::control.set_level(logging::severity_level::debug);
  invoice({false, Money(1)}, Simple_date(2024, 3, 19), false);
  logging::logging_control::control.set_level(logging::severity_level::info);
  std::vector<std::string> const expected{"enter Invoice_print_data ctor",
                                          "Invoice_print_data ctor invoice number",
                                          "Invoice_print_data ctor invoice date",
                                          "Invoice_print_data ctor invoice date bank format",
                                          "Invoice_print_data ctor invoice date text format",
                                          "Invoice_print_data ctor invoice due date",
                                          "Invoice_print_data ctor invoice due date bank format",
                                          "Invoice_print_data ctor invoice due date text",
                                          "Invoice_print_data ctor credit note?",
                                          "Invoice_print_data ctor set customer names and ref",
                                          "exit Invoice_print_data ctor"};
  auto const logged = log.at(logging::severity_level::debug);
  ASSERT_EQ(logged.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NE(logged[i].find("] " + expected[i] + "[$]"), std::string::npos) << logged[i];
}

TEST(Invoice_print_data, invalid_number_or_dates_are_programming_errors)
{
  struct Case {
    Invoice_number number;
    Simple_date date, due;
    bool credit_note;
    std::string condition;
  };
  // Each row breaks one condition and keeps the others, and its text is a regular expression,
  // hence the escaped dots, brackets and bars. The last row needs credit_note false: an empty due
  // date is allowed for a credit note.
  Case const cases[] = {
      {Invoice_number(), Simple_date(2024, 3, 5), Simple_date(2024, 3, 19), false, "invoice_number\\.is_valid\\(\\)"},
      {Invoice_number(5), Simple_date(), Simple_date(2024, 3, 19), false, "invoice_date\\.is_valid\\(\\)"},
      {Invoice_number(5), Simple_date(2024, 3, 5), Simple_date(), false,
       "due_date\\.is_valid\\(\\) \\|\\| invoice_calculation\\.is_credit_note"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.condition);
    Invoice_print_data::Figures const figures{c.credit_note, Money(1)};
    // The constructor ends the process, so the statement runs in a child process, whose exit code
    // and error output are matched.
    EXPECT_EXIT(Invoice_print_data(company(), c.number, c.date, c.due, customer(), u8"", u8"", figures, false),
                testing::ExitedWithCode(1),
                "Fejl detekteret i Invoice_print_data: indgangsbetingelse ikke opfyldt:\n" + c.condition);
  }
}
