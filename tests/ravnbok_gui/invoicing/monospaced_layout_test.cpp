/*
 * Checks the chain that sets monospaced text on a PDF page: a font turns millimetres into whole
 * characters and lines, a print unit folds or pads text into lines, and a print box writes its
 * units through the PDF printer. The layout tests compare numbers and lines in memory. The box
 * test compares the page's exact drawing operators and then the text that pdftotext reads back, so
 * it needs that command. The document must be ended before its file is read.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/utf_convert.hpp"
#include "ravnbok_gui/invoicing/monospaced_font.hpp"
#include "ravnbok_gui/invoicing/print_box.hpp"
#include "ravnbok_gui/invoicing/print_unit.hpp"
#include "ravnbok_gui_base/pdf_printer.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

using Lines = std::vector<std::u8string>;

// A unit holds its lines as UTF-16; converting them lets the tests state expected lines as UTF-8
// literals.
Lines lines_of(Print_unit const& unit)
{
  Lines lines;
  for (auto const& line : unit) lines.push_back(utf_convert::utf16_to_utf8(line));
  return lines;
}

}  // namespace

TEST(Monospaced_font, characters_and_lines_in_millimetres)
{
  struct Case {
    Monospaced_font font;
    double mm;
    int chars, lines;
  };
  // Both counts round down. For 185 mm, or 524.4 pt, size 8 gives characters of 0.6 * 8 = 4.8 pt,
  // so 109.25 becomes 109; lines are 8 * 1.5 = 12 pt apart, so 43.7 becomes 43.
  Case const cases[] = {
      {Monospaced_font::Courier(10).size(8).line_spacing(1.5), 185, 109, 43},
      {Monospaced_font::Courier(10).size(8).line_spacing(1.5), 15, 8, 3},
      {Monospaced_font::Courier_bold(10).size(12), 90, 35, 21},
      {Monospaced_font::Courier_bold(10).size(12), 25, 9, 5},
      {Monospaced_font::Courier_bold_oblique(10).size(12).line_spacing(1.2), 185, 72, 36},
      {Monospaced_font::Courier_bold_oblique(10).size(12).line_spacing(1.2), 235, 92, 46},
      {Monospaced_font::Courier(12), 185, 72, 43},
      // Exactly ten characters and six lines: the room counts in full.
      {Monospaced_font::Courier(12), 25.4, 10, 6},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.font.typeface() + " " + std::to_string(c.font.size()) + " " + std::to_string(c.mm));
    EXPECT_EQ(c.font.mm_to_chars(c.mm), c.chars);
    EXPECT_EQ(c.font.mm_to_lines(c.mm), c.lines);
  }
  auto const stamp = Monospaced_font::Courier_bold(10).size(25).line_spacing(1.5);
  EXPECT_EQ(stamp.typeface(), "Courier-Bold");
  EXPECT_EQ(stamp.size(), 25);
  EXPECT_EQ(stamp.line_spacing(), 1.5);
  EXPECT_EQ(stamp.char_width(), 0.6);
  EXPECT_EQ(Monospaced_font::Courier_bold_oblique(10).typeface(), "Courier-BoldOblique");
  // The width factor is the font's own, not fixed at 0.6: 72 pt / (0.5 * 9) = 16.
  EXPECT_EQ(Monospaced_font("Helvetica", 0.5, 9, 2).mm_to_chars(25.4), 16);
}

TEST(Print_unit, folds_at_blanks_within_the_length)
{
  struct Case {
    std::u8string text;
    long length;
    Lines lines;
  };
  // Empty text still makes one line, but text of blanks alone makes none, and an empty line inside
  // a string is dropped. A word longer than the length is cut hard. Only one blank goes at a fold,
  // which is why "og " keeps the first of its two.
  Case const cases[] = {
      {u8"", 10, {u8""}},
      {u8"   \t ", 10, {}},
      {u8"abc def ghi", 7, {u8"abc def", u8"ghi"}},
      {u8"abcd efgh", 4, {u8"abcd", u8"efgh"}},
      {u8"abcdefghij", 4, {u8"abcd", u8"efgh", u8"ij"}},
      {u8"ab cdefgh", 4, {u8"ab", u8"cdef", u8"gh"}},
      {u8"first\n\nsecond", 20, {u8"first", u8"second"}},
      {u8"  Æblegrød og  rødgrød\r\nmed fløde\t", 9, {u8"Æblegrød", u8"og ", u8"rødgrød", u8"med fløde"}},
      // A character above U+FFFF is two units and is never cut in half.
      {u8"ab🜈c", 3, {u8"ab", u8"🜈c"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Print_unit unit;
    EXPECT_EQ(lines_of(unit.line_fold(c.text, c.length)), c.lines);
  }
  Print_unit unit;
  // Given a list, each element starts a new line and an empty element stays as an empty line,
  // unlike the empty line inside a single string above.
  unit.line_fold(Lines{u8"Side 1", u8"", u8"ab cd"}, 2);
  EXPECT_EQ(lines_of(unit), (Lines{u8"Si", u8"de", u8"1", u8"", u8"ab", u8"cd"}));
}

TEST(Print_unit, right_flush_ends_the_text_in_the_column)
{
  Print_unit unit;
  unit.append(u8"abcd").append_right_flush(u8"12345678", 20).new_line().append(u8"abcdefghijklmnopqr");
  // 18 characters and 8 more exceed column 20, so the text is joined on without a blank and runs
  // to 26; nothing is cut.
  unit.append_right_flush(u8"12345678", 20).new_line().append_right_flush(u8"kr", 5);
  // Padding counts characters, not UTF-8 bytes: 4 + 3 leaves one blank before column 8, though
  // "æøå" takes six bytes.
  unit.new_line().append(u8"Moms").append_right_flush(u8"æøå", 8);
  EXPECT_EQ(lines_of(unit),
            (Lines{u8"abcd        12345678", u8"abcdefghijklmnopqr12345678", u8"   kr", u8"Moms æøå"}));

  EXPECT_EQ(lines_of(Print_unit().append_right_flush(u8"x", 3)), (Lines{u8"  x"}));
  EXPECT_EQ(lines_of(Print_unit().append(u8"x")), (Lines{u8"x"}));
  Print_unit blank;
  blank.new_line().new_line().new_line();
  EXPECT_EQ(blank.size(), 3u);
  EXPECT_EQ(lines_of(blank), (Lines{u8"", u8"", u8""}));
}

TEST(Print_unit, non_positive_length_is_a_programming_error)
{
  // The failed precondition ends the process instead of throwing, so the call runs in a child
  // process and the message is matched against its standard error.
  EXPECT_EXIT(Print_unit().line_fold(u8"abc", 0), testing::ExitedWithCode(1),
              "Fejl detekteret i line_fold: indgangsbetingelse ikke opfyldt:\nline_length > 0");
}

TEST(Print_box, prints_every_line_of_every_unit_from_its_top_edge)
{
  test_support::Temp_dir dir;
  auto const file = dir / "boks.pdf";
  auto const paper = Paper::A4_portrait();
  Print_box box(paper, Monospaced_font::Courier_bold(10).size(12), Page_area_mm{20, 250, 90, 25});
  EXPECT_EQ(box.available_height_lines(), 5);
  // The new_line after the fold leaves an empty line between name and address, seen as "()'" in
  // the page below.
  box.units.push_back(Print_unit().line_fold(u8"Ravn & Søn A/S", 35).new_line());
  Print_unit address;
  // More lines than the box holds: a box does not clip.
  address.line_fold(Lines{u8"Strandvejen 7 (bagindgang)", u8"8000 Aarhus C", u8"Danmark", u8"x"}, 35);
  box.units.push_back(address);
  Print_box const footer(paper, Monospaced_font::Courier(10).size(8).line_spacing(1.5), 20, 20, 185, 15);
  EXPECT_EQ(footer.available_height_lines(), 3);
  {
    Pdf_printer pdf(file, paper);
    pdf.start_page();
    box.print(pdf);
    footer.print(pdf);
    pdf.end_page();
    pdf.end_doc();
  }
  print_test::expect_sound_pdf(file);
  auto const pdf = print_test::read_objects(test_support::read_file(file));
  // 20 mm is 56.6929 pt and 250 mm is 708.661 pt. The ' operator moves down one line before it
  // shows text, so the first baseline lies 12 pt below that edge. Both boxes have 12 pt between
  // lines, from 12 * 1 and 8 * 1.5. The "ø" is written as one byte, parentheses are escaped, and
  // the footer without units still writes an empty text block.
  EXPECT_EQ(pdf.objects.at(2), "<</Length 3 0 R>>\nstream\n"
                               "BT\n/F1B 12 Tf\n56.6929 708.661 Td\n12 TL\n"
                               "(Ravn & S\xf8n A/S)'\n()'\n(Strandvejen 7 \\(bagindgang\\))'\n(8000 Aarhus C)'\n"
                               "(Danmark)'\n(x)'\nET\n"
                               "BT\n/F1 8 Tf\n56.6929 56.6929 Td\n12 TL\nET\n\nendstream\n");
  auto const text = test_support::run_command("pdftotext -layout '" + file.string() + "' -");
  EXPECT_NE(text.find("Ravn & Søn A/S\n\nStrandvejen 7 (bagindgang)\n8000 Aarhus C\nDanmark\nx\n"), std::string::npos)
      << text;
}

TEST(Print_box, unknown_typeface_is_refused_by_the_writer)
{
  test_support::Temp_dir dir;
  Pdf_printer pdf(dir / "x.pdf", Paper::A4_portrait());
  // Font and box accept any name; the error comes first at printing, even though the box has no
  // units.
  Print_box const box(Paper::A4_portrait(), Monospaced_font("Comic", 0.6, 10, 1), 20, 250, 90, 25);
  EXPECT_THROW_MSG(box.print(pdf), std::logic_error, "unsupported font name");
}
