/*
 * Checks the printed text of a VAT code table: a heading with the book's name, a blank line, then
 * one line for each dated rule.
 */
#include "ravnbok_gui/registers/vat_codes_model.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "ravnbok_engine/vat_codes.hpp"

using namespace quorix;

TEST(Vat_codes_text, OneLinePerDatedRuleUnderTheBooksName)
{
  // An empty table still gives the heading and the blank line.
  EXPECT_EQ(vat_codes_text(u8"Ravn ApS 2024", Vat_codes()), u8"Momskoder for regnskabet Ravn ApS 2024\n\n");

  // S has factor 1 and a comment, so its line leaves out the factor and puts the comment in
  // parentheses; REP is the reverse.
  std::istringstream file("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                          "S;6310;2000-01-01;25;1;Salgsmoms\n"
                          "REP;6320;2000-01-01;25;0,25;\n"
                          "REP;6320;2024-07-01;25;0,5;\n");
  Vat_codes const codes(file);
  // Codes in the table's order, each code's rules by date.
  EXPECT_EQ(vat_codes_text(u8"Ravn", codes),
            u8"Momskoder for regnskabet Ravn\n\n"
            u8"REP: 25%, fradragsfaktor 0,250000, gyldig fra 2000-01-01, momskonto \"6320\"\n"
            u8"REP: 25%, fradragsfaktor 0,500000, gyldig fra 2024-07-01, momskonto \"6320\"\n"
            u8"S(Salgsmoms): 25%, gyldig fra 2000-01-01, momskonto \"6310\"\n");
  EXPECT_EQ(vat_code_lines(codes).size(), 3u);
}
