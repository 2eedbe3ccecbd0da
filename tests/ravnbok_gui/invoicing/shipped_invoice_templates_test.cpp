// The six installed templates, filled and folded as the invoice PDF fills
// them: the exact texts, the room of each box, and no key printed as
// written when its value is missing.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/invoice_print_data.hpp"
#include "ravnbok_engine/invoice_templates.hpp"
#include "ravnbok_gui/invoicing/monospaced_font.hpp"
#include "ravnbok_gui/invoicing/print_box.hpp"

using namespace quorix;

namespace {

using Lines = std::vector<std::u8string>;

// Reads the templates from the resource directory named by the RAVNBOK_RESOURCES macro, so an edit
// of a template text there shows up in these tests.
Invoice_templates shipped() { return Invoice_templates(std::filesystem::path(RAVNBOK_RESOURCES) / "fakturaskabelon"); }

// The member pointer names which text a box holds without tying the box to one Invoice_templates
// object; a test applies it as templates.*text. chars is the column where the text is folded and
// lines the number of folded lines that fit.
struct Box {
  std::vector<std::u8string> Invoice_templates::*text;
  int chars;
  int lines;
};

Box box(std::vector<std::u8string> Invoice_templates::*text, Print_box const& area)
{
  return {text, area.font.mm_to_chars(area.area.width), area.available_height_lines()};
}

// The order matters: header, address, issuer, transfer payment, payment slip, footer. The tests
// below pick boxes by index and pair them with expected texts by position, so a box moved or
// inserted here must be moved there too.
std::vector<Box> boxes()
{
  auto const paper = Paper::A4_portrait();
  auto const small = Monospaced_font::Courier(10).size(8).line_spacing(1.5);
  auto const address = Monospaced_font::Courier_bold(10).size(12).line_spacing(1.0);
  Print_box const body(paper, Monospaced_font::Courier_bold_oblique(10).size(12).line_spacing(1.2), 20, 210, 185, 185);
  // The payment text is folded at the body's amount column, four short of
  // its width.
  Box const payment{&Invoice_templates::pay_transfer, body.font.mm_to_chars(185) - 4, body.available_height_lines()};
  return {box(&Invoice_templates::header, Print_box(paper, small, 20, 290, 185, 15)),
          box(&Invoice_templates::address, Print_box(paper, address, 20, 250, 90, 25)),
          box(&Invoice_templates::issuer, Print_box(paper, address, 115, 250, 90, 25)),
          payment,
          {&Invoice_templates::pay_fik, payment.chars, payment.lines},
          box(&Invoice_templates::footer, Print_box(paper, small, 20, 20, 185, 15))};
}

// Keys are replaced before folding, so the width is measured on the real values and not on the key
// names. Print_unit gives its lines in UTF-16, and they are turned back to UTF-8 to be compared
// with the literals.
Lines folded(Lines const& lines, Template_values const& values, Box const& box)
{
  Print_unit unit;
  unit.line_fold(do_substitutions(lines, values), box.chars);
  Lines result;
  for (auto const& line : unit) result.push_back(utf_convert::utf16_to_utf8(line));
  return result;
}

Company_information full_company()
{
  Company_information info;
  info[u8"respit"] = u8"14";
  info[u8"firmanavn"] = u8"Fyrtårn ApS";
  info[u8"cvr"] = u8"12345678";
  info[u8"firmaadr"] = u8"Havnegade 1, 5000 Odense C";
  info[u8"firmatelefon"] = u8"66 12 34 56";
  info[u8"firmaemail"] = u8"post@fyrtaarn.dk";
  info[u8"firmaweb"] = u8"www.fyrtaarn.dk";
  info[u8"firmabanknavn"] = u8"Fynsbank";
  info[u8"firmabankreg"] = u8"1234";
  info[u8"firmabankkonto"] = u8"0001234567";
  info[u8"brug-fik"] = u8"x";
  info[u8"fik-kreditor"] = u8"87654321";
  info[u8"hilsen"] = u8"Med venlig hilsen\\nFyrtårn ApS";
  return info;
}

// What the company-data dialogue requires, and nothing more.
Company_information least_company()
{
  Company_information info;
  // Each value is copied from full_company, so the two companies can differ only in which keys
  // they have. The telephone, e-mail, web and payment slip keys stay unset, which lets the tests
  // see whether their labels vanish.
  for (auto const* key : {u8"firmanavn", u8"cvr", u8"firmaadr", u8"firmabanknavn", u8"firmabankreg",
                          u8"firmabankkonto"})
    info[key] = full_company()[key];
  return info;
}

Customer full_customer()
{
  Customer c;
  c.internal_uuid = "5b1e";
  c.name = u8"Ravn & Søn A/S";
  c.email = u8"bogholderi@ravn.dk";
  c.phone = u8"86 12 34 56";
  c.address1 = u8"Strandvejen 7";
  c.address2 = u8"8000 Aarhus C";
  c.cvr = u8"87654321";
  return c;
}

// Takes the data by value, so the caller's copy stays without these page numbers and can be filled
// again with others.
Template_values with_pages(Invoice_print_data data, int page, int pages)
{
  data.values[Invoice_print_data::page_count_key] = to_u8string(pages);
  data.values[Invoice_print_data::page_key] = to_u8string(page);
  return data.values;
}

// A key used in a template but absent from this set fails the first test, so a new key has to be
// entered here. If it can be empty on an invoice it must stay out of always_set, or its guard is
// not tested.
std::set<std::u8string> const all_keys{
    u8"respit", u8"firmanavn", u8"cvr", u8"firmaadr", u8"firmatelefon", u8"firmaemail", u8"firmaweb",
    u8"firmabanknavn", u8"firmabankreg", u8"firmabankkonto", u8"brug-fik", u8"fik-kreditor", u8"hilsen",
    u8"fakturanummer", u8"fakturadato-iso", u8"fakturadato-bankformat", u8"fakturadato-tekst", u8"forfaldsdato-iso",
    u8"forfaldsdato-bankformat", u8"forfaldsdato-tekst", u8"art", u8"faktura", u8"kreditnota", u8"kundenavn",
    u8"kundeatt", u8"kunderef", u8"kundeemail", u8"kundetlf", u8"kundeadr1", u8"kundeadr2", u8"kundeadr3",
    u8"kundeadr4", u8"kundecvr", u8"kladde", u8"fakturatotal", u8"fik-betalingsid", u8"antalsider", u8"side"};

// Never empty on an invoice that can be written: the invoice's own data, and
// what the company-data dialogue requires (the creditor number whenever
// payment slips are used, the only time its template prints).
std::set<std::u8string> const always_set{
    u8"firmanavn", u8"firmabanknavn", u8"firmabankreg", u8"firmabankkonto", u8"fik-kreditor", u8"fakturanummer",
    u8"fakturadato-iso", u8"fakturadato-bankformat", u8"fakturadato-tekst", u8"art", u8"kundenavn",
    u8"fakturatotal", u8"fik-betalingsid"};

}  // namespace

// The first loop looks at the raw lines for unknown keys. The second takes away one optional key
// at a time while the other keys have a value, then resolves the conditional blocks. With cvr
// removed, a line that still holds the cvr key in its brackets was not guarded by cvr itself but
// at best by another key.
TEST(Shipped_invoice_templates, name_known_keys_and_guard_every_optional_one_by_its_own_block)
{
  auto const templates = shipped();
  std::regex const key_pattern("<([a-z0-9-]+)>");
  for (auto const& b : boxes()) {
    auto const& lines = templates.*b.text;
    ASSERT_FALSE(lines.empty());
    for (auto const& line : lines) {
      // The string must have a name of its own, since the regex iterators point into it for the
      // whole loop.
      std::string const text(as_string_view(line));
      for (std::sregex_iterator key(text.begin(), text.end(), key_pattern), end; key != end; ++key)
        EXPECT_TRUE(all_keys.count(string_to_u8string((*key)[1].str()))) << text;
    }
    for (auto const& optional : all_keys) {
      if (always_set.count(optional)) continue;
      Template_values others;
      for (auto const& key : all_keys) others[key] = u8"x";
      others.erase(optional);
      std::u8string const written = u8"<" + optional + u8">";
      for (auto const& line : substitute_conditionals(lines, others))
        EXPECT_EQ(line.find(written), std::u8string::npos) << as_string_view(line);
    }
  }
}

TEST(Shipped_invoice_templates, full_invoice_fills_each_box_within_its_room)
{
  auto const templates = shipped();
  // Both flags false give a plain invoice; the next test sets both and gets a credit note marked
  // KLADDE. The reference Ordre 4411 is given, but none of the expected texts holds it.
  Invoice_print_data const data(full_company(), Invoice_number(117), Simple_date(2024, 3, 5), Simple_date(2024, 3, 19),
                                full_customer(), u8"Hanne Ravn", u8"Ordre 4411", {false, Money(1234.56)}, false);
  auto const values = with_pages(data, 1, 2);
  // The payment id in the slip text is the invoice number padded to 14 digits with a modulus 10
  // check digit after it. For 117, working from the right: 7 doubled is 14, counted as 1 + 4 = 5,
  // then 1, then 1 doubled is 2; the sum is 8, and 2 more makes 10, hence 1172.
  std::vector<Lines> const expected{
      {u8"Fyrtårn ApS", u8"Faktura nr. 117 - side 1 af 2"},
      {u8"Ravn & Søn A/S", u8"Att.: Hanne Ravn", u8"Strandvejen 7", u8"8000 Aarhus C", u8"CVR-nr. 87654321"},
      {u8"Fyrtårn ApS", u8"Havnegade 1, 5000 Odense C", u8"CVR-nr. 12345678", u8"Faktura nr. 117",
       u8"Dato: 5. marts 2024"},
      {u8"Beløbet kr. 1.234,56 bedes betalt senest 19. marts 2024",
       u8"til Fynsbank, reg.nr. 1234, kontonr. 0001234567.", u8"Angiv venligst fakturanummer 117 ved betalingen.",
       u8""},
      {u8"Beløbet kr. 1.234,56 bedes betalt senest 19. marts 2024", u8"i netbank eller med indbetalingskort:",
       u8"+71<000000000001172 +87654321<", u8"(kortart 71, betalings-id 000000000001172, kreditornr. 87654321)", u8""},
      {u8"Fyrtårn ApS - CVR-nr. 12345678 - telefon 66 12 34 56 - post@fyrtaarn.dk - www.fyrtaarn.dk",
       u8"Bank: Fynsbank, reg.nr. 1234, kontonr. 0001234567"},
  };
  auto const all = boxes();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    auto const lines = folded(templates.*all[i].text, values, all[i]);
    EXPECT_EQ(lines, expected[i]);
    // The blank line that ends the payment texts is counted here too, as it takes up room in the
    // box.
    EXPECT_LE(static_cast<int>(lines.size()), all[i].lines);
  }
}

TEST(Shipped_invoice_templates, least_data_leaves_no_key_or_empty_label)
{
  auto const templates = shipped();
  Customer customer;
  customer.name = u8"Ravn & Søn A/S";
  Invoice_print_data const credit_note(least_company(), Invoice_number(118), Simple_date(2024, 3, 5), Simple_date(),
                                       customer, u8"", u8"", {true, Money(-500)}, true);
  // Without the page keys the header must leave out the whole page part, not just the numbers; the
  // same header is filled again below once the pages are set.
  auto values = credit_note.values;
  auto const all = boxes();
  // The address and issuer are filled before the pages are counted.
  EXPECT_EQ(folded(templates.address, values, all[1]), (Lines{u8"Ravn & Søn A/S"}));
  EXPECT_EQ(folded(templates.issuer, values, all[2]),
            (Lines{u8"Fyrtårn ApS", u8"Havnegade 1, 5000 Odense C", u8"CVR-nr. 12345678", u8"Kreditnota nr. 118",
                   u8"Dato: 5. marts 2024"}));
  EXPECT_EQ(folded(templates.header, values, all[0]), (Lines{u8"Fyrtårn ApS", u8"KLADDE - Kreditnota nr. 118"}));
  values = with_pages(credit_note, 1, 1);
  EXPECT_EQ(folded(templates.header, values, all[0]),
            (Lines{u8"Fyrtårn ApS", u8"KLADDE - Kreditnota nr. 118 - side 1 af 1"}));
  EXPECT_EQ(folded(templates.footer, values, all[5]),
            (Lines{u8"Fyrtårn ApS - CVR-nr. 12345678", u8"Bank: Fynsbank, reg.nr. 1234, kontonr. 0001234567"}));

  Invoice_print_data const invoice(least_company(), Invoice_number(119), Simple_date(2024, 3, 5),
                                   Simple_date(2024, 3, 5), customer, u8"", u8"", {false, Money(500)}, false);
  EXPECT_EQ(folded(templates.pay_transfer, invoice.values, all[3]),
            (Lines{u8"Beløbet kr. 500,00 bedes betalt senest 5. marts 2024",
                   u8"til Fynsbank, reg.nr. 1234, kontonr. 0001234567.",
                   u8"Angiv venligst fakturanummer 119 ved betalingen.", u8""}));
}
