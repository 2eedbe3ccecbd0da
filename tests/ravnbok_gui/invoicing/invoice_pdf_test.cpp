/*
 * Generates invoices and credit notes with generate_invoice and checks the PDF files it writes,
 * both from the inside and as a reader sees them. The fixture gives each test its own copy of the
 * templates and an output folder; invoice() makes a draft with its calculation and generate()
 * writes it. text_blocks() then reads the page content for exact lines and positions, while
 * pdftotext, pdfinfo and pdffonts, which must be installed, tell what other programs find. The
 * last tests break off the writing by failing system calls, stopped child processes and size
 * limits, and look at what is left in the folder.
 */
#include "ravnbok_gui/invoicing/invoice_pdf.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quorix/cp1252.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/invoice_templates.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"
#include "tests/ravnbok_engine/invoice_book_fixture.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::invoice_book_fixture;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::u8string>;

// The body's columns on A4 in 12-point Courier: 72 characters; running text
// to 48, amounts ending in 68, VAT codes in 72.
constexpr long label_end = 48;
// Also the length of the line of underscores above the totals, and the width at which a long
// reference is folded.
constexpr long amount_end = 68;
constexpr long code_end = 72;

// Each text ending in its column, counted from 1; a column of 0 starts the
// text where the line stands.
std::u8string row(std::initializer_list<std::pair<std::u8string_view, long>> pieces)
{
  // Counts in UTF-16, where à or ø is one unit, as it is one column in print; in UTF-8 each would
  // count as two.
  std::u16string line;
  for (auto const& [text, column] : pieces) {
    auto const piece = utf_convert::utf8_to_utf16(text);
    auto const end = static_cast<long>(line.size() + piece.size());
    // Pads before the piece so that it ends in its column: 32 characters of text and "2.125,00 kr"
    // of 11 make 43, so 25 blanks bring the end to 68. A piece that already reaches its column or
    // goes beyond gets no blank.
    if (end < column) line.append(static_cast<std::size_t>(column - end), u' ');
    line += piece;
  }
  return utf_convert::utf16_to_utf8(line);
}

std::vector<std::string> in_cp1252(Lines const& lines)
{
  std::vector<std::string> result;
  for (auto const& line : lines) result.push_back(utf8_to_cp1252(line));
  return result;
}

// One BT ... ET block of a page's content: its font, position and lines as
// written (Windows-1252, escapes undone).
struct Text_block {
  // The operands as written, without their operator: "/F1BO 12" for the font and "56.6929 595.276"
  // for the position.
  std::string font;
  std::string position;
  std::vector<std::string> lines;
};

// Reads the content as plain lines, so it needs an uncompressed stream with one operator to a
// line. Page 1 is taken from object 2, page 2 from object 4.
std::vector<Text_block> text_blocks(fs::path const& file, int page)
{
  auto const pdf = print_test::read_objects(test_support::read_file(file));
  // The procedure set is object 1; each page's content and its length follow.
  std::istringstream content(pdf.objects.at(2 * page));
  std::vector<Text_block> blocks;
  std::string line;
  while (std::getline(content, line)) {
    if (line == "BT") {
      blocks.emplace_back();
      continue;
    }
    // Lines before the first BT belong to no block. ET is not looked for: a block takes in what
    // follows until the next BT.
    if (blocks.empty()) continue;
    if (line.ends_with(" Tf")) blocks.back().font = line.substr(0, line.size() - 3);
    if (line.ends_with(" Td")) blocks.back().position = line.substr(0, line.size() - 3);
    // A shown line reads (text)', where the ' operator moves to the next line and shows the text.
    // The loop runs from after the opening parenthesis to before the last two characters.
    if (line.starts_with("(") && line.ends_with(")'")) {
      std::string text;
      for (std::size_t i = 1; i + 2 < line.size(); ++i) {
        // Drops the backslash and keeps the character after it, so \( gives a plain parenthesis;
        // octal escapes are not decoded.
        if (line[i] == '\\') ++i;
        text += line[i];
      }
      blocks.back().lines.push_back(text);
    }
  }
  return blocks;
}

std::vector<Text_block> blocks_in(std::vector<Text_block> const& blocks, std::string const& font)
{
  std::vector<Text_block> result;
  for (auto const& block : blocks)
    if (block.font == font) result.push_back(block);
  return result;
}

std::string const body_font = "/F1BO 12";
// Shared by the draft stamp and the title, so a final invoice has one such block and a draft's
// first page two.
std::string const stamp_font = "/F1B 25";

// The quotes keep a file name with blanks in one piece for the shell; the last "-" sends the text
// to standard output. It comes as UTF-8, unlike the lines of text_blocks().
std::string page_text(fs::path const& file, int page)
{
  auto const n = std::to_string(page);
  return test_support::run_command("pdftotext -layout -f " + n + " -l " + n + " '" + file.string() + "' -");
}

// Gives -1 if pdfinfo reports no page count, so that the caller's comparison fails instead of the
// conversion throwing.
int page_count(fs::path const& file)
{
  std::smatch match;
  auto const info = test_support::run_command("pdfinfo '" + file.string() + "'");
  if (!std::regex_search(info, match, std::regex("\nPages: +([0-9]+)\n"))) return -1;
  return std::stoi(match[1]);
}

std::set<std::string> names_in(fs::path const& folder)
{
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The words of a page where pdftotext finds them, in points.
struct Word {
  std::string text;
  double x_min, y_min, x_max;
};

std::vector<Word> words(fs::path const& file, int page)
{
  auto const n = std::to_string(page);
  auto const html = test_support::run_command("pdftotext -bbox -f " + n + " -l " + n + " '" + file.string() + "' -");
  // Four parts are captured, with the text last; yMax is matched but left out, hence (*w)[4] first
  // and then 1 to 3.
  std::regex const word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  std::vector<Word> result;
  for (std::sregex_iterator w(html.begin(), html.end(), word), end; w != end; ++w)
    result.push_back({(*w)[4], std::stod((*w)[1]), std::stod((*w)[2]), std::stod((*w)[3])});
  return result;
}

// The right edge of a body column: the box's left edge, 20 mm, and so many
// characters of 7,2 points.
double column_edge(long column) { return 20 / 25.4 * 72 + 7.2 * static_cast<double>(column); }

Company_information fyrtaarn()
{
  Company_information info;
  info[u8"respit"] = u8"14";
  info[u8"firmanavn"] = u8"Fyrtårn ApS";
  info[u8"cvr"] = u8"12345678";
  info[u8"firmaadr"] = u8"Havnegade 1, 5000 Odense C";
  info[u8"firmabanknavn"] = u8"Fynsbank";
  info[u8"firmabankreg"] = u8"1234";
  info[u8"firmabankkonto"] = u8"0001234567";
  // Backslash and n as two characters; they are printed as a line break, which gives the greeting
  // its two lines.
  info[u8"hilsen"] = u8"Med venlig hilsen\\nFyrtårn ApS";
  return info;
}

class Invoice_pdf_test : public Invoice_book_test {
protected:
  // Works on a copy, so a test may rewrite or remove templates without touching the resources. The
  // members are set before this body runs, so both paths are ready.
  Invoice_pdf_test()
  {
    fs::copy(fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon", templates);
    fs::create_directory(target);
  }

  Invoice_draft invoice(std::vector<Invoice_item> items, bool credit_note = false, long number = 1) const
  {
    Invoice_draft d;
    d.invoice_number = Invoice_number(number);
    d.customer = ravn;
    d.items = std::move(items);
    d.invoice_date = Simple_date(2024, 3, 1);
    d.due_date = credit_note ? Simple_date() : Simple_date(2024, 3, 15);
    d.is_credit_note = credit_note;
    // Must come last: it is computed from the number, date and items set above. It takes d.items,
    // as items has been moved from.
    d.calculation = Invoice_calculation(book, d.invoice_number, d.invoice_date, d.items, credit_note);
    return d;
  }

  // Equal lines of 2 hours at 850,00, so each is 1.700,00 before VAT; each prints as a text line
  // and an empty one.
  std::vector<Invoice_item> hours(int count) const
  {
    return std::vector<Invoice_item>(static_cast<std::size_t>(count),
                                     line(product(u8"timer", "850,00", 1000, u8"S", u8"time"), chart(), 2));
  }

  fs::path generate(Invoice_draft const& d, bool draft = false, std::u8string const& attention = u8"",
                    std::u8string const& reference = u8"")
  {
    return generate_invoice(company, templates, d, attention, reference, draft, target);
  }

  void write_template(std::u8string_view file, std::string_view text) const
  {
    test_support::write_file(templates / fs::path(file), text);
  }

  // Must stand before templates and target, whose initial values are made from it in the order of
  // declaration.
  test_support::Temp_dir work;
  fs::path const templates = work / "fakturaskabelon";
  fs::path const target = work / "ud";
  Company_information company = fyrtaarn();
};

}  // namespace

TEST_F(Invoice_pdf_test, one_page_invoice_prints_lines_totals_payment_and_greeting_in_their_columns)
{
  // The figures below: 2,5 x 850,00 = 2.125,00 and 3 x 99,95 = 299,85 make the 2.424,85 liable to
  // VAT. 25% of the first is 531,25 and 12,5% of the second 37,48; with the VAT-free 100,00 the
  // total is 3.093,58.
  auto const d = invoice({line(product(u8"timer", "850,00", 1000, u8"S", u8"time"), chart(), 2.5),
                          text_line(u8"Særlig levering: ærter, øl og ål"),
                          line(product(u8"bog", "99,95", 1000, u8"H", u8"stk"), chart(), 3),
                          line(product(u8"fri", "100,00", 1010, u8"U"), chart())});
  auto const file = generate(d, false, u8"Hanne Ravn");

  EXPECT_EQ(file, target / "Faktura 1 fra Fyrtårn ApS.pdf");
  // The folder holds nothing else, so no temporary file was left behind.
  EXPECT_EQ(names_in(target), std::set<std::string>{"Faktura 1 fra Fyrtårn ApS.pdf"});
  print_test::expect_sound_pdf(file);
  EXPECT_EQ(page_count(file), 1);

  // Only the three Courier faces, none embedded.
  auto const fonts = test_support::run_command("pdffonts '" + file.string() + "'");
  // The three "no" stand for embedded, subset and Unicode map; the line ends with the object
  // number and generation 0.
  std::regex const font_row("^(\\S+) +Type 1 +WinAnsi +no +no +no +[0-9]+ +0$");
  std::set<std::string> faces;
  std::istringstream rows(fonts);
  std::string font_line;
  for (int i = 0; std::getline(rows, font_line); ++i) {
    // The first two rows are the headings of pdffonts and the dashes below them.
    if (i < 2) continue;
    std::smatch match;
    EXPECT_TRUE(std::regex_match(font_line, match, font_row)) << font_line;
    faces.insert(match[1]);
  }
  EXPECT_EQ(faces, (std::set<std::string>{"Courier", "Courier-Bold", "Courier-BoldOblique"})) << fonts;

  auto const blocks = text_blocks(file, 1);
  auto const body = blocks_in(blocks, body_font);
  ASSERT_EQ(body.size(), 1u);
  // In points from the lower left corner: 20 mm in and 210 mm up.
  EXPECT_EQ(body[0].position, "56.6929 595.276");
  EXPECT_EQ(body[0].lines,
            in_cp1252({row({{u8"Vare timer, 2,5 time à kr 850,00", 0}, {u8"2.125,00 kr", amount_end}, {u8"S", code_end}}),
                       u8"",
                       u8"Særlig levering: ærter, øl og ål",
                       u8"",
                       row({{u8"Vare bog, 3 stk à kr 99,95", 0}, {u8"299,85 kr", amount_end}, {u8"H", code_end}}),
                       u8"",
                       row({{u8"Vare fri", 0}, {u8"100,00 kr", amount_end}, {u8"U", code_end}}),
                       u8"",
                       std::u8string(amount_end, u8'_'),
                       row({{u8"Momspligtigt beløb:", label_end}, {u8"2.424,85 kr", amount_end}}),
                       row({{u8"Moms, 12.5% (H):", label_end}, {u8"37,48 kr", amount_end}}),
                       row({{u8"Moms, 25% (S):", label_end}, {u8"531,25 kr", amount_end}}),
                       row({{u8"Momsfrit beløb:", label_end}, {u8"100,00 kr", amount_end}}),
                       row({{u8"Total:", label_end}, {u8"3.093,58 kr", amount_end}}),
                       row({{u8"==========================", amount_end}}),
                       u8"",
                       u8"Beløbet kr. 3.093,58 bedes betalt senest 15. marts 2024",
                       u8"til Fynsbank, reg.nr. 1234, kontonr. 0001234567.",
                       u8"Angiv venligst fakturanummer 1 ved betalingen.",
                       u8"",
                       u8"Med venlig hilsen",
                       u8"Fyrtårn ApS",
                       u8""}));
  // A final invoice has no stamp: the title is the only large text.
  auto const stamps = blocks_in(blocks, stamp_font);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].lines, std::vector<std::string>{"FAKTURA"});
  // 115 mm in and 270 mm up; the draft stamp of the next test stands 10 mm higher, at 793.701.
  EXPECT_EQ(stamps[0].position, "325.984 765.354");

  auto const text = page_text(file, 1);
  for (auto const* expected : {"FAKTURA", "Fyrtårn ApS", "Faktura nr. 1", "Ravn & Søn ApS", "Att.: Hanne Ravn",
                               "Dato: 1. marts 2024", "Særlig levering: ærter, øl og ål", "Momspligtigt beløb:",
                               "3.093,58 kr", "Bank: Fynsbank, reg.nr. 1234, kontonr. 0001234567"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("KLADDE"), std::string::npos);
  // Where a reader finds them: labels, amounts and codes each end in their
  // column, the word after an amount is its "kr".
  auto const found = words(file, 1);
  // Finds the first word with the text and gives the right edge of the word skip places after it.
  // An unknown word fails the test and returns 0, so the remaining words are still checked.
  auto const right_edge_of = [&](std::string const& text, int skip = 0) {
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].text == text) return found[i + static_cast<std::size_t>(skip)].x_max;
    ADD_FAILURE() << text;
    return 0.0;
  };
  // With skip 1 the edge is that of "kr", which ends in column 68: 56,69 + 68 x 7,2 = 546,29
  // points.
  for (auto const* amount : {"2.125,00", "299,85", "100,00", "2.424,85", "37,48", "531,25", "3.093,58"}) {
    SCOPED_TRACE(amount);
    EXPECT_NEAR(right_edge_of(amount, 1), column_edge(amount_end), 0.01);
  }
  EXPECT_NEAR(right_edge_of("=========================="), column_edge(amount_end), 0.01);
  for (auto const* code : {"S", "H", "U"}) EXPECT_NEAR(right_edge_of(code), column_edge(code_end), 0.01) << code;
  for (auto const* label : {"beløb:", "(H):", "(S):", "Total:"})
    EXPECT_NEAR(right_edge_of(label), column_edge(label_end), 0.01) << label;
  EXPECT_NEAR(right_edge_of("Vare"), column_edge(0) + 4 * 7.2, 0.01);
}

TEST_F(Invoice_pdf_test, draft_credit_note_is_stamped_has_a_reference_and_no_payment_text)
{
  // 2 x 850,00 is 1.700,00 and 25% VAT 425,00; the amounts are printed without a minus on the
  // credit note.
  auto const d = invoice({line(product(u8"timer", "850,00", 1000, u8"S", u8"time"), chart(), 2)}, true, 18);
  auto const file = generate(d, true, u8"", u8"Ordre 4411");

  EXPECT_EQ(file.filename(), "Kreditnota 18 fra Fyrtårn ApS - KLADDE.pdf");
  print_test::expect_sound_pdf(file);
  auto const blocks = text_blocks(file, 1);
  auto const stamps = blocks_in(blocks, stamp_font);
  ASSERT_EQ(stamps.size(), 2u);
  EXPECT_EQ(stamps[0].lines, std::vector<std::string>{"KLADDE"});
  EXPECT_EQ(stamps[0].position, "325.984 793.701");
  EXPECT_EQ(stamps[1].lines, std::vector<std::string>{"KREDITNOTA"});
  auto const body = blocks_in(blocks, body_font);
  ASSERT_EQ(body.size(), 1u);
  // No VAT-free line when nothing is VAT-free; the greeting follows the totals.
  EXPECT_EQ(body[0].lines,
            in_cp1252({u8"Deres reference: Ordre 4411",
                       u8"",
                       u8"",
                       row({{u8"Vare timer, 2 time à kr 850,00", 0}, {u8"1.700,00 kr", amount_end}, {u8"S", code_end}}),
                       u8"",
                       std::u8string(amount_end, u8'_'),
                       row({{u8"Momspligtigt beløb:", label_end}, {u8"1.700,00 kr", amount_end}}),
                       row({{u8"Moms, 25% (S):", label_end}, {u8"425,00 kr", amount_end}}),
                       row({{u8"Total:", label_end}, {u8"2.125,00 kr", amount_end}}),
                       row({{u8"==========================", amount_end}}),
                       u8"",
                       u8"Med venlig hilsen",
                       u8"Fyrtårn ApS",
                       u8""}));
  auto const text = page_text(file, 1);
  for (auto const* expected : {"KREDITNOTA", "KLADDE - Kreditnota nr. 18 - side 1 af 1", "Kreditnota nr. 18"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("bedes betalt"), std::string::npos) << text;
}

TEST_F(Invoice_pdf_test, vat_codes_of_four_characters_follow_the_amount_without_a_blank)
{
  // Made without items first, as invoice() computes the figures from the book; the items with the
  // foreign codes are put in afterwards.
  Invoice_draft d = invoice({});
  d.items = {line(product(u8"a", "100,00", 1000, u8"ABC"), chart()),
             line(product(u8"b", "100,00", 1000, u8"MOMS"), chart())};
  // Codes the book does not know: the figures are set by hand.
  d.calculation.vat_liable_subtotal = Money(200);
  // 7,7% of 200,00 is 15,40, which makes the total below 215,40.
  d.calculation.vat_per_vat_code = {{Vat_spec{u8"MOMS", u8"6000", Simple_date(2020, 1, 1), 7.7f, 1, u8""}, Money(15.4)}};
  d.calculation.invoice_total = Money(215.4);
  auto const body = blocks_in(text_blocks(generate(d), 1), body_font);
  ASSERT_EQ(body.size(), 1u);
  ASSERT_GE(body[0].lines.size(), 8u);
  // ABC needs three of the four places after column 68, which leaves one blank; MOMS fills the
  // four, so it touches "kr".
  EXPECT_EQ(body[0].lines[0], utf8_to_cp1252(row({{u8"Vare a", 0}, {u8"100,00 kr", amount_end}, {u8"ABC", code_end}})));
  EXPECT_EQ(body[0].lines[2], utf8_to_cp1252(row({{u8"Vare b", 0}, {u8"100,00 krMOMS", code_end}})));
  // The two items take two lines each, 0 to 3; then come the rule at 4, the VAT-liable amount at 5
  // and the VAT at 6.
  EXPECT_EQ(body[0].lines[6], utf8_to_cp1252(row({{u8"Moms, 7.7% (MOMS):", label_end}, {u8"15,40 kr", amount_end}})));
}

TEST_F(Invoice_pdf_test, long_invoice_flows_whole_units_to_page_two_with_page_numbers)
{
  write_template(Invoice_templates::header_file, "<firmanavn>\\nSide <side> af <antalsider>");
  write_template(Invoice_templates::pay_transfer_file, "Betales senest <forfaldsdato-tekst>\\nSide <side> af <antalsider>");
  // Twenty lines of two print lines each: eighteen fill the first page's 36.
  auto const file = generate(invoice(hours(20)), true);

  print_test::expect_sound_pdf(file);
  ASSERT_EQ(page_count(file), 2);
  auto const first = text_blocks(file, 1);
  auto const second = text_blocks(file, 2);
  auto const first_body = blocks_in(first, body_font);
  auto const second_body = blocks_in(second, body_font);
  ASSERT_EQ(first_body.size(), 1u);
  ASSERT_EQ(second_body.size(), 1u);
  EXPECT_EQ(first_body[0].position, "56.6929 595.276");
  EXPECT_EQ(first_body[0].lines.size(), 36u);
  // Later pages' bodies start 50 mm higher.
  EXPECT_EQ(second_body[0].position, "56.6929 737.008");
  // The last two units of 2 lines, 6 of totals from the rule to the empty line after the double
  // rule, 2 of payment text and 3 of greeting with its empty last line.
  EXPECT_EQ(second_body[0].lines.size(), 4u + 6u + 2u + 3u);
  EXPECT_EQ(second_body[0].lines[4], std::string(amount_end, '_'));
  // Only the first page has the title, the address and the issuer; the
  // draft stamp is on both.
  auto const stamps = [](std::vector<Text_block> const& blocks) {
    std::vector<std::string> lines;
    for (auto const& block : blocks_in(blocks, stamp_font)) lines.push_back(block.lines.at(0));
    return lines;
  };
  EXPECT_EQ(stamps(first), (std::vector<std::string>{"KLADDE", "FAKTURA"}));
  EXPECT_EQ(stamps(second), (std::vector<std::string>{"KLADDE"}));
  EXPECT_EQ(blocks_in(first, "/F1B 12").size(), 2u);
  EXPECT_TRUE(blocks_in(second, "/F1B 12").empty());

  auto const page_1 = page_text(file, 1);
  auto const page_2 = page_text(file, 2);
  EXPECT_NE(page_1.find("Side 1 af 2"), std::string::npos) << page_1;
  EXPECT_EQ(page_1.find("Total:"), std::string::npos) << page_1;
  EXPECT_NE(page_2.find("Side 2 af 2"), std::string::npos) << page_2;
  EXPECT_NE(page_2.find("Total:"), std::string::npos) << page_2;
  // 20 x 1.700,00 is 34.000,00, and with 25% VAT 42.500,00.
  EXPECT_NE(page_2.find("42.500,00 kr"), std::string::npos) << page_2;
  EXPECT_EQ(page_2.find("Ravn & Søn ApS"), std::string::npos) << page_2;
  // The payment text is filled before the pages are counted.
  EXPECT_NE(page_2.find("Betales senest 15. marts 2024\nSide <side> af <antalsider>"), std::string::npos) << page_2;
}

TEST_F(Invoice_pdf_test, a_unit_taller_than_the_first_body_starts_on_page_two_and_one_taller_than_any_fails)
{
  // The reference folds to 38 lines: the label, then 37 full lines of
  // letters; with its two empty lines the unit is 40.
  std::u8string const reference(37 * 68, u8'x');
  auto const file = generate(invoice(hours(1)), false, u8"", reference);
  print_test::expect_sound_pdf(file);
  // The unit of 40 lines does not fit the 36 of page 1, whose body stays empty. On page 2 it is
  // followed by the 2 lines of the item, and the totals go to page 3.
  ASSERT_EQ(page_count(file), 3);
  EXPECT_TRUE(blocks_in(text_blocks(file, 1), body_font).at(0).lines.empty());
  auto const second = blocks_in(text_blocks(file, 2), body_font).at(0).lines;
  ASSERT_EQ(second.size(), 42u);
  EXPECT_EQ(second[0], "Deres reference:");
  EXPECT_EQ(second[1], std::string(68, 'x'));
  EXPECT_EQ(second[39], "");
  EXPECT_EQ(blocks_in(text_blocks(file, 3), body_font).at(0).lines.at(0), std::string(amount_end, '_'));
  // Cleared away so that the check at the end sees the failed generation alone.
  fs::remove(file);

  std::string payment;
  // 47 lines in one template, with backslash and n as the break, make a payment text that fits on
  // no page.
  for (int i = 1; i <= 47; ++i) payment += "linje " + std::to_string(i) + "\\n";
  write_template(Invoice_templates::pay_transfer_file, payment);
  EXPECT_THROW_MSG(generate(invoice(hours(1))), std::runtime_error,
                   "Problem med fakturaskabelon: ikke plads nok til fakturaindhold");
  EXPECT_TRUE(names_in(target).empty());
}

TEST_F(Invoice_pdf_test, a_missing_template_fails_with_its_file_name_and_writes_nothing)
{
  fs::remove(templates / "betaling_fik.txt");
  EXPECT_THROW_MSG(generate(invoice(hours(1))), std::runtime_error,
                   "Filen '" + (templates / "betaling_fik.txt").string() + "' kunne ikke åbnes");
  EXPECT_TRUE(names_in(target).empty());
}

TEST_F(Invoice_pdf_test, file_name_drops_unsafe_characters_and_cuts_a_long_company_name)
{
  auto const repeated = [](std::u8string_view text, int times) {
    std::u8string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
  };
  struct Case {
    // Without a value the name is erased from the company information, and the file name then
    // shows the key, firmanavn.
    std::optional<std::u8string> company;
    bool credit_note;
    bool draft;
    std::u8string name;
  };
  // Æ is two bytes in UTF-8, so 50 of them are 100 bytes. After an "a" 49 make 99, and one more
  // would reach 101, so it is left out whole. The cut concerns the company name alone; the number
  // and " - KLADDE" are added in full.
  Case const cases[] = {
      {u8"Fyrtårn ApS", false, false, u8"Faktura 17 fra Fyrtårn ApS.pdf"},
      {u8"Fyrtårn ApS", true, true, u8"Kreditnota 17 fra Fyrtårn ApS - KLADDE.pdf"},
      {u8"Ravn/Krage A/S: \"Nord\"", false, false, u8"Faktura 17 fra RavnKrage AS Nord.pdf"},
      {std::nullopt, false, false, u8"Faktura 17 fra firmanavn.pdf"},
      // The name is cut to a hundred bytes, of whole characters, and a blank
      // where the cut fell goes.
      {repeated(u8"Æ", 200), false, false, u8"Faktura 17 fra " + repeated(u8"Æ", 50) + u8".pdf"},
      {u8"a" + repeated(u8"Æ", 200), true, true, u8"Kreditnota 17 fra a" + repeated(u8"Æ", 49) + u8" - KLADDE.pdf"},
      {repeated(u8"x", 99) + u8" yyy", false, false, u8"Faktura 17 fra " + repeated(u8"x", 99) + u8".pdf"},
  };
  int n = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(as_string_view(c.name));
    if (c.company)
      company[Company_information::official_name_key] = *c.company;
    else
      company.erase(Company_information::official_name_key);
    // One folder for each case, so names_in() sees the file of that case alone.
    auto const folder = target / std::to_string(++n);
    fs::create_directory(folder);
    auto const file = generate_invoice(company, templates, invoice(hours(1), c.credit_note, 17), u8"", u8"", c.draft,
                                       folder);
    EXPECT_EQ(file, folder / fs::path(c.name));
    EXPECT_EQ(names_in(folder), std::set<std::string>{std::string(as_string_view(c.name))});
    print_test::expect_sound_pdf(file);
  }
}

namespace {

// Only the writer's own file of a name no one takes for an invoice.
void expect_no_invoice_file(fs::path const& folder)
{
  for (auto const& name : names_in(folder))
    EXPECT_TRUE(name.starts_with("~") && name.ends_with(".tmp")) << name;
}

// Runs the generation in a child process stopped at some point; returns how
// the child ended.
template <typename Setup>
int in_child(Setup setup, std::function<void()> const& generate)
{
  // The child is a copy of the process, so hooks, signal handling and limits set by setup do not
  // reach the parent. It leaves through _exit, which skips destructors; otherwise it would go on
  // running the tests in its copy. Exit 0 means done and 2 an exception; the caller reads the raw
  // status with WIFEXITED and the like.
  pid_t const child = ::fork();
  if (child == 0) {
    setup();
    try {
      generate();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

}  // namespace

TEST_F(Invoice_pdf_test, a_failing_sync_or_rename_leaves_no_invoice_file)
{
  auto const d = invoice(hours(2));
  auto const file = target / "Faktura 1 fra Fyrtårn ApS.pdf";
  int calls = 0;
  {
    // A first run without faults counts the system calls that pass the hook; returning 0 lets each
    // go on. The loop below then has one round for each of them.
    system_calls::scoped_fault_hook const count([&](system_calls::call) { return ++calls, 0; });
    generate(d);
  }
  fs::remove(file);
  // The file's sync, its rename, then the folder's sync.
  ASSERT_EQ(calls, 7);
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    int seen = 0;
    system_calls::scoped_fault_hook const fail([&](system_calls::call) { return ++seen == n ? EIO : 0; });
    // Up to call 4 the invoice does not have its final name, so the error is thrown and the folder
    // must be empty.
    if (n <= 4) {
      EXPECT_THROW_MSG(generate(d), std::runtime_error,
                       "Filen '" + file.string() + "' kunne ikke skrives: Input/output error");
      EXPECT_TRUE(names_in(target).empty());
    } else {
      // The name is in place already; a folder that cannot be synced is only
      // logged.
      EXPECT_EQ(generate(d), file);
      print_test::expect_sound_pdf(file);
      fs::remove(file);
    }
  }
}

TEST_F(Invoice_pdf_test, a_crash_at_any_step_leaves_the_whole_invoice_or_none)
{
  auto const d = invoice(hours(25));
  auto const file = target / "Faktura 1 fra Fyrtårn ApS.pdf";
  auto const run = [&] { generate(d); };
  // Seven calls pass the hook, as the test above asserts, so in round 8 the child is not stopped
  // and ends with 0.
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    int const status = in_child(
        [n] {
          // Ends the child in the nth call with code 3, which neither success nor an exception
          // gives. The hook need not be taken back, as it is set in the child alone.
          system_calls::hook() = [n, seen = 0](system_calls::call) mutable { return ++seen == n ? (::_exit(3), 0) : 0; };
        },
        run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), n <= 7 ? 3 : 0);
    if (n <= 4) {
      expect_no_invoice_file(target);
    } else {
      print_test::expect_sound_pdf(file);
      fs::remove(file);
    }
    // A child stopped midway cannot clean up, so its temporary file is removed here before the
    // next round.
    for (auto const& name : names_in(target)) fs::remove(target / name);
  }

  // Stopped while the pages are written: the file may not grow past a size.
  auto const size = static_cast<rlim_t>(fs::file_size(generate(d)));
  fs::remove(file);
  // From nothing at all to one byte short of the whole file, so a cut at the very end is tried
  // too.
  for (rlim_t const limit : {rlim_t(0), rlim_t(4096), size / 2, size - 1}) {
    SCOPED_TRACE(limit);
    int const status = in_child(
        [limit] {
          // Soft and hard limit alike. A write past it brings SIGXFSZ, which ends the process by
          // default.
          rlimit const most{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &most);
        },
        run);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    expect_no_invoice_file(target);
    for (auto const& name : names_in(target)) fs::remove(target / name);
  }

  // A write that fails (a full disk) is reported and nothing is left.
  int const status = in_child(
      [&] {
        // With the signal ignored, the write past the limit returns an error instead of ending the
        // child, so the writer's own error handling runs.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit const most{size / 2, size / 2};
        ::setrlimit(RLIMIT_FSIZE, &most);
      },
      [&] {
        // Exit 4 means the expected message and an empty folder, 5 that something was left. With
        // another std::runtime_error, or none, the child ends with 0, which the check below
        // refuses.
        try {
          run();
        } catch (std::runtime_error const& e) {
          std::string const what = e.what();
          // The message names the temporary file, while a failing sync or rename in the tests
          // above is reported under the invoice's own name.
          if (what.starts_with("Filen '" + target.string() + "/~") && what.ends_with(".tmp' kunne ikke skrives"))
            ::_exit(names_in(target).empty() ? 4 : 5);
        }
      });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}
