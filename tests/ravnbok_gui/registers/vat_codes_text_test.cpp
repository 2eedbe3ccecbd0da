/*
 * Checks that the full VAT code text is the heading followed by the separate lines, each ended by
 * a line break, and that a line is the text form of one dated rule.
 */
#include "ravnbok_gui/registers/vat_codes_text.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "ravnbok_engine/vat_codes.hpp"

using namespace quorix;

TEST(Vat_codes_text, OneLinePerDatedRuleUnderTheBooksName)
{
  EXPECT_EQ(vat_codes_text(u8"Ravn ApS 2024", Vat_codes()), u8"Momskoder for regnskabet Ravn ApS 2024\n\n");

  std::istringstream file("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                          "S;6310;2000-01-01;25;1;Salgsmoms\n"
                          "REP;6320;2000-01-01;25;0,25;\n"
                          "REP;6320;2024-07-01;25;0,5;\n");
  Vat_codes const codes(file);
  auto const lines = vat_code_lines(codes);
  ASSERT_EQ(lines.size(), 3u);
  // The first line belongs to the first code's earliest rule.
  EXPECT_EQ(lines[0], to_u8string(codes.all_specs().begin()->second.begin().operator*()));
  EXPECT_EQ(vat_codes_text(u8"Ravn", codes),
            u8"Momskoder for regnskabet Ravn\n\n" + lines[0] + u8"\n" + lines[1] + u8"\n" + lines[2] + u8"\n");
  // Both lines are for REP, which has one rule from 2000 and one from 2024.
  EXPECT_NE(lines[0], lines[1]);
  EXPECT_NE(lines[1].find(u8"gyldig fra 2024-07-01"), std::u8string::npos);
}
