/*
 * Feeds semicolon-separated rows through Vat_codes and checks the rules that come out, the
 * messages of refused rows, the lookup by date and the text written back. The helpers reduce a
 * test to its rows: read puts the header in front, read_error turns an exception into its text,
 * and written and descriptions turn a table into strings that can be compared. A save is checked
 * by a round trip, where the rows are read, written and read again and both tables must agree. The
 * sorting test needs no table and puts bare Vat_spec values into a set.
 */
#include "ravnbok_engine/vat_codes.hpp"

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

// The column names are unquoted here but quoted in a written table; reading accepts both forms.
std::string const header = "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n";

Vat_codes read(std::string const& rows)
{
  std::istringstream in(header + rows);
  return Vat_codes(in);
}

// The result "(read)" means that the rows were accepted, so success can be expected through the
// same call as a message.
std::string read_error(std::string const& rows)
{
  try {
    read(rows);
  } catch (std::exception const& e) {
    return e.what();
  }
  return "(read)";
}

std::string written(Vat_codes const& codes)
{
  std::ostringstream out;
  out << codes;
  return out.str();
}

// Every rule of the table, each as its one-line description.
std::vector<std::string> descriptions(Vat_codes const& codes)
{
  std::vector<std::string> lines;
  // The rules keep the order in which all_specs holds them, so a comparison of descriptions checks
  // the sorting too.
  for (auto const& [code, specs] : codes.all_specs())
    for (auto const& rule : specs) lines.push_back(to_string(rule));
  return lines;
}

}  // namespace

TEST(Vat_codes, ReadsRulesOfEveryRowLength)
{
  // Six rows leave four rules. The row "kort" stops before the rate and gives none, and the last
  // KH row repeats the date 1992-01-01, so the first one read stays with its 25 and 0.5. The code
  // " kh " is trimmed and put in upper case, and a rate or factor may use a comma or a point.
  auto const codes = read(
      "KH;købsmoms;1992-01-01;25;0.5;købsmoms, halvt fradrag\n"
      " kh ;købsmoms;01.01.2000;25 %;0,5\n"
      "u;salgsmoms;1992-01-01;25,0\n"
      "æ;salgsmoms;1992-01-01;12.5\n"
      "kort;x;1992-01-01\n"
      "KH;købsmoms;1992-01-01;20;1;den anden regel for samme dato\n");
  // A factor of 1 is left out of the description, as for U and Æ, and the parentheses appear only
  // when the rule has a comment.
  EXPECT_EQ(descriptions(codes), (std::vector<std::string>{
                                     "KH(købsmoms, halvt fradrag): 25%, fradragsfaktor 0,500000, gyldig fra "
                                     "1992-01-01, momskonto \"købsmoms\"",
                                     "KH: 25%, fradragsfaktor 0,500000, gyldig fra 2000-01-01, momskonto \"købsmoms\"",
                                     "U: 25%, gyldig fra 1992-01-01, momskonto \"salgsmoms\"",
                                     "Æ: 12.5%, gyldig fra 1992-01-01, momskonto \"salgsmoms\"",
                                 }));
  // 1 June 1995 lies between the KH rules of 1992 and 2000, so the older one applies. The code is
  // asked for in lower case and comes back as it is stored.
  auto const rule = codes.get_vat_spec(u8"kh", Simple_date(1995, 6, 1));
  EXPECT_EQ(rule.code, u8"KH");
  EXPECT_EQ(rule.vat_account, u8"købsmoms");
  EXPECT_EQ(rule.percentage, 25.0f);
  EXPECT_EQ(rule.deduction_factor, 0.5f);
  EXPECT_EQ(rule.comment, u8"købsmoms, halvt fradrag");
  EXPECT_TRUE(read("").all_specs().empty());
}

TEST(Vat_codes, RefusedRows)
{
  struct Case {
    std::string rows;
    std::string message;
  };
  // The account must be the same for all rules of a code, whether the later row has an earlier
  // date (1999) or a later one (2001) than the row before it.
  Case const cases[] = {
      {"K;a;2000-01-01;25\nK;b;1999-01-01;25\n",
       "Momskonto er forskellig fra tidligere definitioner for denne momskode"},
      {"K;a;2000-01-01;25\nK;b;2001-01-01;25\n",
       "Momskonto er forskellig fra tidligere definitioner for denne momskode"},
      {"abcdef;a;2000-01-01;25\n", "Momskode \"ABCDEF\" er for lang; max 5 tegn"},
      {" - ;a;2000-01-01;25\n", "momskode '-' er reserveret til specielle formål og kan ikke benyttes"},
      {"K;a;2000-13-01;25\n", "Datoen er ikke valid"},
  };
  for (auto const& c : cases) EXPECT_EQ(read_error(c.rows), c.message) << c.rows;
  // Five letters that take ten bytes in UTF-8 are accepted, so the limit of 5 counts characters
  // and not bytes.
  EXPECT_EQ(read_error("æøåÆØ;a;2000-01-01;25\n"), "(read)");
  // The rate is read before the reserved code is refused.
  EXPECT_THROW(read("-;a;2000-01-01;ingen\n"), std::invalid_argument);
  // Text without a number gives invalid_argument for the factor as for the rate, while 1e99 is a
  // number beyond the largest float, about 3.4e38, and gives out_of_range.
  EXPECT_THROW(read("K;a;2000-01-01;25;intet\n"), std::invalid_argument);
  EXPECT_THROW(read("K;a;2000-01-01;1e99\n"), std::out_of_range);
}

TEST(Vat_codes, ReadingByPathNamesTheFile)
{
  test_support::Temp_dir dir;
  auto const file = dir / "momskoder.csv";
  // The rate "x" makes the conversion throw. Reading by path wraps that in a runtime_error with
  // the file's name, and the closing "stof" is the exception text of libstdc++, so the expectation
  // depends on that library.
  test_support::write_file(file, header + "K;a;2000-01-01;x\n");
  EXPECT_THROW_MSG(Vat_codes{file}, std::runtime_error,
                   "Fejl ved læsning af fil med momskoder, \"" + file.string() + "\":\nstof");
  auto const missing = dir / "mangler.csv";
  EXPECT_THROW_MSG(Vat_codes{missing}, std::runtime_error,
                   "Fejl ved læsning af fil med momskoder, \"" + missing.string() + "\":\nfilen kunne ikke åbnes");
  test_support::write_file(file, header + "K;a;2000-01-01;25\n");
  EXPECT_TRUE(Vat_codes(file).code_exists(u8"k"));
}

TEST(Vat_codes, TheRuleOfADate)
{
  auto const codes = read("K;moms;2000-01-01;25\nK;moms;2010-01-01;20;0,25\n");
  struct Case {
    Simple_date date;
    float percentage, factor;
  };
  // A rule applies from its own date until the next one begins: 31 December 2009 still gives 25,
  // and 1 January 2010 gives 20. A date before the first rule is no error but gives a rate of 0
  // and a factor of 1.
  Case const cases[] = {
      {Simple_date(2009, 12, 31), 25, 1},
      {Simple_date(2010, 1, 1), 20, 0.25f},
      {Simple_date(2030, 1, 1), 20, 0.25f},
      {Simple_date(1999, 12, 31), 0, 1},
  };
  for (auto const& c : cases) {
    auto const rule = codes.get_vat_spec(u8"k", c.date);
    EXPECT_EQ(rule.percentage, c.percentage) << c.date;
    EXPECT_EQ(rule.deduction_factor, c.factor) << c.date;
  }
  // The answer for a date without a rule carries the code as it was asked for, "k", not the stored
  // "K".
  EXPECT_EQ(codes.get_vat_spec(u8"k", Simple_date(1999, 12, 31)).code, u8"k");

  // The reserved code needs no row: it exists even in an empty table and gives a rate of 0 with a
  // factor of 1. Another unknown code throws.
  auto const none = codes.get_vat_spec(u8"-", Simple_date(2020, 1, 1));
  EXPECT_EQ(none.percentage, 0);
  EXPECT_EQ(none.deduction_factor, 1);
  EXPECT_TRUE(codes.code_exists(u8"-"));
  EXPECT_TRUE(Vat_codes().code_exists(u8"-"));
  // A lookup ignores case but does not trim; spaces around a code are removed only when rows are
  // read.
  EXPECT_FALSE(codes.code_exists(u8" k"));
  EXPECT_THROW_MSG(codes.get_vat_spec(u8"x", Simple_date(2020, 1, 1)), std::runtime_error,
                   "Momskode \"x\" er ikke defineret");
}

TEST(Vat_codes, WrittenTableReadsBackWithEveryFactor)
{
  // A rule without a comment is written as five fields; its factor must
  // survive being saved and loaded.
  auto const codes = read(
      "KH;købsmoms;1992-01-01;25;0.5\n"
      "KH;købsmoms;2000-01-01;25;0,75;med \"citat\"\n"
      "U;salgsmoms;1992-01-01;25\n"
      "ÆØ;1234;1992-01-01;12.5;1;en kommentar\n");
  // In the written form an empty comment is the only field without quotes, the decimal sign is a
  // point even where the row had a comma, and a quote inside a comment is doubled.
  auto const text = written(codes);
  EXPECT_EQ(text,
            "\"momskode\";\"momskonto\";\"gyldig fra\";\"procentsats\";\"fradragsfaktor\";\"kommentar\"\n"
            "\"KH\";\"købsmoms\";\"1992-01-01\";\"25\";\"0.5\";\n"
            "\"KH\";\"købsmoms\";\"2000-01-01\";\"25\";\"0.75\";\"med \"\"citat\"\"\"\n"
            "\"U\";\"salgsmoms\";\"1992-01-01\";\"25\";\"1\";\n"
            "\"ÆØ\";\"1234\";\"1992-01-01\";\"12.5\";\"1\";\"en kommentar\"\n");
  std::istringstream in(text);
  Vat_codes const back(in);
  EXPECT_EQ(descriptions(back), descriptions(codes));
  EXPECT_EQ(back.get_vat_spec(u8"KH", Simple_date(1995, 1, 1)).deduction_factor, 0.5f);
  EXPECT_EQ(written(back), text);

  std::ostringstream failed;
  // The bad state is set beforehand to act as a failed write; operator<< must throw instead of
  // leaving the caller to look at the stream.
  failed.setstate(std::ios::badbit);
  EXPECT_THROW_MSG(failed << codes, std::runtime_error, "Skrivefejl");
}

// Rates and factors were written with six significant digits whatever they
// held: a deduction factor of 0,3333333 was saved as 0.333333 and read back
// as another number.
TEST(Vat_codes, NumbersOfMoreThanSixDigitsReadBackAfterASave)
{
  // Neither rate fits a float exactly, so the text only has to carry enough digits to give the
  // same float again: 12.3456789 becomes 12.345679, and 233333333333333335 becomes 2.3333334e+17.
  // That is why the comparisons after reading back can be exact.
  auto const codes = read(
      "KH;købsmoms;1992-01-01;12.3456789;0,3333333\n"
      "U;salgsmoms;1992-01-01;233333333333333335;1\n");
  auto const text = written(codes);
  EXPECT_NE(text.find("\"12.345679\";\"0.3333333\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"2.3333334e+17\";\"1\""), std::string::npos) << text;
  std::istringstream in(text);
  Vat_codes const back(in);
  auto const rule = back.get_vat_spec(u8"KH", Simple_date(2000, 1, 1));
  EXPECT_EQ(rule.percentage, 12.3456789f);
  EXPECT_EQ(rule.deduction_factor, 0.3333333f);
  EXPECT_EQ(back.get_vat_spec(u8"U", Simple_date(2000, 1, 1)).percentage, 233333333333333335.0f);
}

TEST(Vat_codes, RulesSortByDanishCollationThenDate)
{
  auto const rule = [](std::u8string const& code, int year) {
    Vat_spec rule;
    rule.code = code;
    rule.valid_from = Simple_date(year, 1, 1);
    return rule;
  };
  // Nine rules go in and eight come out. A set drops a value that sorts neither before nor after
  // one it holds, which is right for the second Z of 1999 but would lose a rule if b and B, or the
  // two spellings of Å, compared as equal.
  std::set<Vat_spec> const rules{rule(u8"Å", 2000), rule(u8"Ø", 2000), rule(u8"Æ", 2000), rule(u8"Z", 2000),
                                 rule(u8"Z", 1999), rule(u8"b", 2000), rule(u8"B", 2000), rule(u8"Z", 1999),
                                 // Collates like the Å before it, yet is another code.
                                 rule(u8"A\u030A", 2000)};
  std::vector<std::string> order;
  for (auto const& r : rules) order.push_back(u8string_to_string(r.code) + " " + r.valid_from.iso());
  EXPECT_EQ(order, (std::vector<std::string>{"B 2000-01-01", "b 2000-01-01", "Z 1999-01-01", "Z 2000-01-01",
                                             "Æ 2000-01-01", "Ø 2000-01-01", "A\u030A 2000-01-01", "Å 2000-01-01"}));
  EXPECT_EQ(Vat_spec().deduction_factor, 1);
  EXPECT_EQ(Vat_spec::max_vat_code_length(), 5);
}
